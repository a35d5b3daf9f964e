#pragma once
// Marks a bundle's format entry points: the only symbols a bundle exports.
#define TAMBLOR_EXPORT extern "C" __attribute__((visibility("default")))
