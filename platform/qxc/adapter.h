// The stand-in front end: clang parses a C source file, and this fills the front end's IL from clang's syntax tree.
#pragma once

#include <string>
#include <vector>

// Parses `source_path` with the given clang arguments (include paths, -D, -U, -std=...), records its pragmas and
// macros, and fills kit::il_header(). Diagnostics go to standard error. False when the source has errors.
bool parse_translation_unit(const std::string& source_path, const std::vector<std::string>& clang_arguments);

enum class PreprocessorOutput { source, dependencies_only };

// Runs only the preprocessor, with the same arguments and predefined macros as the parser, and writes the
// preprocessed source to `output_path` ("" or "-" for standard output), or only the dependencies that the arguments
// ask for. False after an error.
bool preprocess_translation_unit(const std::string& source_path, const std::vector<std::string>& clang_arguments,
                                 PreprocessorOutput output, const std::string& output_path);
