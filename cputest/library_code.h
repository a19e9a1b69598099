#pragma once
// Where the library's own instructions lie. A fault inside a guarded stretch is the guard's only
// when the faulting instruction is the library's: a program's signal handler that interrupted a
// stretch and faulted itself runs code of its own, and that fault is the program's. (Caller
// memory is only read by the library's own code, so a bad pointer faults here.)

namespace hvx::cpu::detail {

// Finds the executable segments of the object this code was linked into (the shared library,
// or the program that linked the library statically). Once, before the handlers go in.
void locateLibraryCode();

// True when the instruction that the signal with this context interrupted is the library's.
// True as well when the library's code could not be located (every fault in a stretch is
// taken then, as it was before the check). Safe in a signal handler.
bool interruptedLibraryCode(const void* context);

}  // namespace hvx::cpu::detail
