// Loads and stores of the place that an address indicator names. An aggregate is accessed member by member, and the
// indicator is left as it came.
#pragma once

struct STAT;

namespace simdgen::ilgen {

class AddressIndicator;
class BigIntValue;
class CompositeValue;
class ILGenFunction;
class ScalarValue;
class ValueRef;

ScalarValue emitScalarLoad(ILGenFunction& F, AddressIndicator& indicator, bool isVolatile);
CompositeValue emitCompositeLoad(ILGenFunction& F, AddressIndicator& indicator, bool isVolatile);
BigIntValue emitBigIntLoad(ILGenFunction& F, AddressIndicator& indicator, bool isVolatile);

// An integer may differ from the place in its signedness.
STAT* emitScalarStore(ILGenFunction& F, const ValueRef& value, AddressIndicator& indicator, bool isVolatile);
void emitCompositeStore(ILGenFunction& F, const CompositeValue& value, AddressIndicator& indicator, bool isVolatile);
void emitBigIntStore(ILGenFunction& F, const BigIntValue& value, AddressIndicator& indicator, bool isVolatile);

}  // namespace simdgen::ilgen
