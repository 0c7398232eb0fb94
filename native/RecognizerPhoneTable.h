#pragma once
// The recogniser's phones (the US English model's ARPAbet set and its noise units) as inputs of
// the lip-sync model's alias table.
#include <string_view>

namespace native {

class RecognizerPhoneTable {
public:
    // "sil" for silence, noise and anything unknown.
    static std::string_view ToAlias(std::string_view phone);
};

} // namespace native
