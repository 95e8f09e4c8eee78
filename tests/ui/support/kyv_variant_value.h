#pragma once
// A variant holding one value, for the tables of fields that the dialog tests fill.

#include "common/kyv_variant.h"

namespace kyvtest {

template <class Value>
KYV::LiberalVariant VariantOf(Value value) {
    KYV::LiberalVariant variant;
    variant = value;
    return variant;
}

}  // namespace kyvtest
