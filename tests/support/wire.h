// Builds controller-side byte layouts for tests, independently of the
// protocol code under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace test {

using Bytes = std::string;

class Wire {
public:
  Wire &U8(uint8_t V) { return Raw(std::string(1, static_cast<char>(V))); }
  Wire &U16(uint16_t V) { return Le(V, 2); }
  Wire &U32(uint32_t V) { return Le(V, 4); }
  Wire &I32(int32_t V) { return Le(static_cast<uint32_t>(V), 4); }
  Wire &Bool(bool V) { return U8(V ? 1 : 0); }
  Wire &Real(float V) {
    uint32_t B;
    std::memcpy(&B, &V, 4);
    return U32(B);
  }
  Wire &Str(const std::string &S) {
    U16(static_cast<uint16_t>(S.size()));
    return Raw(S);
  }
  Wire &File(const std::string &S) {
    U32(static_cast<uint32_t>(S.size()));
    return Raw(S);
  }
  Wire &Raw(const std::string &S) {
    FBytes += S;
    return *this;
  }
  operator Bytes() const { return FBytes; }
  const Bytes &bytes() const { return FBytes; }

private:
  Wire &Le(uint64_t V, int N) {
    for (int I = 0; I < N; ++I)
      FBytes.push_back(static_cast<char>((V >> (8 * I)) & 0xFF));
    return *this;
  }
  Bytes FBytes;
};

// "0d 00 ff" style text of bytes, for readable failure messages.
std::string Hex(const Bytes &B);

} // namespace test
