// Loads and stores of the place that an address indicator names. They touch exactly the type's store size, with one
// access for each scalar or piece, and assume that each of those is naturally aligned.
#pragma once

#include "ILGen/Address/Address.h"
#include "ILGen/ValueRef.h"

namespace simdgen::ilgen {

ScalarValue emitScalarLoad(ILGenFunction& F, const AddressIndicator& indicator, bool isVolatile);
CompositeValue emitCompositeLoad(ILGenFunction& F, const AddressIndicator& indicator, bool isVolatile);
BigIntValue emitBigIntLoad(ILGenFunction& F, const AddressIndicator& indicator, bool isVolatile);

// An integer is converted to the type of the place.
STAT* emitScalarStore(ILGenFunction& F, const ValueRef& value, const AddressIndicator& indicator, bool isVolatile);
void emitCompositeStore(ILGenFunction& F, const CompositeValue& value, const AddressIndicator& indicator,
                        bool isVolatile);
void emitBigIntStore(ILGenFunction& F, const BigIntValue& value, const AddressIndicator& indicator, bool isVolatile);

}  // namespace simdgen::ilgen
