#pragma once
// Marks what a shared library exports; everything else stays hidden.
#define HVX_EXPORT __attribute__((visibility("default")))
#define HVX_EXTERN_C extern "C" HVX_EXPORT
