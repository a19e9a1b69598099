#pragma once
#include <atomic>
#include <string_view>

// Static libraries of ours (this one, hvx_platform) are linked into every program and shared
// library, each module with its own hidden copy. State that must be one per process (an
// injected seam, a replacement installed by a test program for code inside libHVXTest.so)
// goes into a named slot here: every module's copy that asks for the same name gets the same
// slot. The slot holds a pointer; its owner decides what it points to and keeps it alive.
namespace hvx {

// Never fails; a slot starts out null and lives for the whole process.
std::atomic<void*>& processSlot(std::string_view name);

}  // namespace hvx
