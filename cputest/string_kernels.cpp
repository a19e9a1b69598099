/*
 * Drives the x86 string instructions LODS/STOS, MOVS, CMPS and SCAS from inline assembly over
 * caller buffers, and checks them against the same work done with std::string_view. Every kernel
 * first clears the direction flag so that RSI and RDI advance. The LOOP-based kernels test RCX
 * with JRCXZ, because LOOP decrements before testing and would wrap from zero. copyAgrees builds
 * the copy in a buffer of length + 1 and reads it back up to its terminator. cmpsbAgrees and
 * scasbAgrees compare the loop's boolean with the verdict passed in, the kind expectedCmpsbEqual
 * and expectedScasbFound compute.
 */
#include "cputest/string_kernels.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace hvx::cpu {

// LODSB loads into AL, hence the RAX clobber. The pointers and the count are read-write operands
// because the instructions advance them.
void runLodsbStosb(const char* src, char* dst, size_t n) {
  asm volatile("cld\n\t"
               "jrcxz 2f\n"
               "1:\n\t"
               "lodsb\n\t"
               "stosb\n\t"
               "loop 1b\n"
               "2:"
               : "+S"(src), "+D"(dst), "+c"(n)
               :
               : "rax", "cc", "memory");
}

// Copies 2 × words bytes through AX; an odd last byte is left to the caller.
void runLodswStosw(const char* src, char* dst, size_t words) {
  asm volatile("cld\n\t"
               "jrcxz 2f\n"
               "1:\n\t"
               "lodsw\n\t"
               "stosw\n\t"
               "loop 1b\n"
               "2:"
               : "+S"(src), "+D"(dst), "+c"(words)
               :
               : "rax", "cc", "memory");
}

// REP with RCX zero performs no iteration, so no JRCXZ guard is needed.
void runRepMovsb(const char* src, char* dst, size_t n) {
  asm volatile("cld\n\t"
               "rep movsb"
               : "+S"(src), "+D"(dst), "+c"(n)
               :
               : "cc", "memory");
}

size_t callerStringLength(const char* text) {
  // Volatile reads: the compiler may not turn the loop into a call of strlen.
  const volatile char* byte = text;
  while (*byte != '\0') ++byte;
  return static_cast<size_t>(byte - text);
}

bool runCmpsbEqual(const char* a, const char* b, size_t k) {
  // Set to 1 before the loop, so a zero count (nothing compared) reports equal. The early clobber
  // keeps it out of RSI, RDI and RCX, which the asm still uses after writing it.
  int equal;
  asm volatile("cld\n\t"
               "movl $1, %[equal]\n\t"
               "jrcxz 2f\n"
               "1:\n\t"
               "cmpsb\n\t"
               "jne 3f\n\t"
               "loop 1b\n\t"
               "jmp 2f\n"
               "3:\n\t"
               "movl $0, %[equal]\n"
               "2:"
               : [equal] "=&r"(equal), "+S"(a), "+D"(b), "+c"(k)
               :
               : "cc", "memory");
  return equal != 0;
}

bool runScasbFound(const char* s, size_t n, char c) {
  // AL holds c for SCASB; found starts at 0, so an empty span reports not found.
  int found;
  asm volatile("cld\n\t"
               "movl $0, %[found]\n\t"
               "jrcxz 2f\n"
               "1:\n\t"
               "scasb\n\t"
               "je 3f\n\t"
               "loop 1b\n\t"
               "jmp 2f\n"
               "3:\n\t"
               "movl $1, %[found]\n"
               "2:"
               : [found] "=&r"(found), "+D"(s), "+c"(n)
               : "a"(c)
               : "cc", "memory");
  return found != 0;
}

bool copyAgrees(StringOp op, std::string_view text, std::string_view expected) {
  const size_t n = text.size();
  // Pre-filled with 0x55 so that a byte the kernel leaves unwritten is not read as a terminator.
  std::vector<char> buffer(n + 1, '\x55');
  switch (op) {
    case StringOp::LodsbStosb:
      runLodsbStosb(text.data(), buffer.data(), n);
      buffer[n] = '\0';
      break;
    case StringOp::LodswStosw:
      runLodswStosw(text.data(), buffer.data(), n / 2);
      // Example: "abc" copies one word, "ab", and the 'c' is written here.
      if (n % 2) buffer[n - 1] = text[n - 1];  // the odd last character
      buffer[n] = '\0';
      break;
    case StringOp::RepMovsb: {
      // The terminator travels with the string; copy from a terminated image of it.
      std::vector<char> source(text.begin(), text.end());
      source.push_back('\0');
      runRepMovsb(source.data(), buffer.data(), n + 1);
      break;
    }
    // Cmpsb and Scasb make no copy, so they never agree here.
    default: return false;
  }
  // strlen stops at the first zero byte, so the compared view ends at the copied terminator.
  return std::string_view(buffer.data(), std::strlen(buffer.data())) == expected;
}

bool expectedCmpsbEqual(std::string_view a, std::string_view b) {
  const size_t k = std::min(a.size(), b.size());
  // Compares only the common prefix, the same k bytes that cmpsbAgrees gives the loop: "ab"
  // against "abc" is equal, "abc" against "abd" is not.
  return a.substr(0, k) == b.substr(0, k);
}

bool expectedScasbFound(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

bool cmpsbAgrees(std::string_view a, std::string_view b, bool expectedEqual) {
  return runCmpsbEqual(a.data(), b.data(), std::min(a.size(), b.size())) == expectedEqual;
}

bool scasbAgrees(std::string_view s, char c, bool expectedFound) {
  return runScasbFound(s.data(), s.size(), c) == expectedFound;
}

}  // namespace hvx::cpu
