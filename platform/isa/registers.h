// The registers of the QX processor.
#pragma once

namespace qx {

constexpr unsigned kScalarRegisters = 64;
constexpr unsigned kVectorRegisters = 64;
constexpr unsigned kMaskRegisters = 16;
constexpr unsigned kMaxLength = 256;
constexpr unsigned kMaskWords = kMaxLength / 64;

// Scalar registers with a role.
enum : unsigned {
  kSl = 8,  // stack limit
  kFp = 9,
  kLr = 10,
  kSp = 11,
  kCallTarget = 12,
  kTp = 14,
  kGot = 15,
  kPlt = 16,
  kFirstSaved = 18,  // of the sixteen that a routine saves before it uses them
};

}  // namespace qx
