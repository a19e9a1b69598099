#pragma once
// String-instruction kernels. The copy kernels write into a buffer the caller sized to the
// string (length + 1); the loops test their count before the first LOOP, so a count of zero
// never runs one.
#include <cstddef>
#include <string_view>

namespace hvx::cpu {

// In the order of their bits in the operation mask (0x1 ... 0x10).
enum class StringOp { LodsbStosb, LodswStosw, RepMovsb, Cmpsb, Scasb };

// LODSB, STOSB, LOOP over n bytes: copies n bytes of src to dst.
void runLodsbStosb(const char* src, char* dst, size_t n);
// LODSW, STOSW, LOOP over `words` words: copies 2 × words bytes.
void runLodswStosw(const char* src, char* dst, size_t words);
// REP MOVSB of n bytes.
void runRepMovsb(const char* src, char* dst, size_t n);
// CMPSB, LOOP over at most k bytes, stopping at the first difference: true when all k matched.
bool runCmpsbEqual(const char* a, const char* b, size_t k);
// SCASB, LOOP over the n bytes of s, stopping at the first match: true when c was found.
bool runScasbFound(const char* s, size_t n, char c);

// The length of a caller's zero-terminated string, read byte by byte by this code (never handed
// to the C library), so a pointer that cannot be read faults in the library's own instructions.
size_t callerStringLength(const char* text);

// A copy of text made by the kernel of op (LodsbStosb, LodswStosw or RepMovsb) the way the
// test makes it (terminator included), compared with expected.
bool copyAgrees(StringOp op, std::string_view text, std::string_view expected);
// The instruction loop's verdict compared with the library's own.
bool cmpsbAgrees(std::string_view a, std::string_view b, bool expectedEqual);
bool scasbAgrees(std::string_view s, char c, bool expectedFound);

// The library's own answers: ordinary bounded comparison and search.
bool expectedCmpsbEqual(std::string_view a, std::string_view b);
bool expectedScasbFound(std::string_view s, char c);

}  // namespace hvx::cpu
