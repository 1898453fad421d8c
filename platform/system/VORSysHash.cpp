#include "VORSysHash.h"

#include <nettle/md5.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "TEVSysTestSwitches.h"

namespace {

constexpr int kMd5Length = MD5_DIGEST_SIZE;

struct OperatorDelete {
  void operator()(unsigned char* p) const { ::operator delete(p); }
};

// Copies the iCount (below 64) bytes of a message's tail to the same offsets of oTo, in moves of 16, 8,
// 4 or 1 bytes that may overlap (each writes the bytes of its offsets): no call, no byte loop.
void CopyTail(std::uint8_t* oTo, const std::uint8_t* iFrom, std::size_t iCount) {
  auto move = [&](std::size_t iAt, auto width) {
    constexpr std::size_t w = decltype(width)::value;
    std::uint8_t chunk[w];
    std::memcpy(chunk, iFrom + iAt, w);
    std::memcpy(oTo + iAt, chunk, w);
  };
  if (iCount >= 16) {
    for (std::size_t at = 0; at + 16 <= iCount; at += 16) move(at, std::integral_constant<std::size_t, 16>{});
    move(iCount - 16, std::integral_constant<std::size_t, 16>{});
  } else if (iCount >= 8) {
    move(0, std::integral_constant<std::size_t, 8>{});
    move(iCount - 8, std::integral_constant<std::size_t, 8>{});
  } else if (iCount >= 4) {
    move(0, std::integral_constant<std::size_t, 4>{});
    move(iCount - 4, std::integral_constant<std::size_t, 4>{});
  } else {
    for (std::size_t i = 0; i < iCount; ++i) oTo[i] = iFrom[i];
  }
}

// MD5 (RFC 1321) of a whole message, with Nettle's compression function: the message's full blocks
// are compressed in place and its tail padded once on the stack, so a short message (most are one or
// two blocks) costs its compressions and little else, where the incremental interface copies every
// byte into its buffer and writes the result a byte at a time.
void Md5(const std::uint8_t* iBytes, std::size_t iCount, std::uint8_t* oDigest) {
  std::uint32_t state[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  std::size_t rest = iCount;
  for (; rest >= MD5_BLOCK_SIZE; rest -= MD5_BLOCK_SIZE, iBytes += MD5_BLOCK_SIZE)
    nettle_md5_compress(state, iBytes);
  // The tail, the 0x80 byte, zeros and the length in bits (64 bits, little-endian) fill one block, or
  // two when fewer than 9 bytes are left after the tail.
  std::uint8_t tail[2 * MD5_BLOCK_SIZE] = {};
  CopyTail(tail, iBytes, rest);
  tail[rest] = 0x80;
  const std::size_t blocks = rest + 9 <= MD5_BLOCK_SIZE ? 1 : 2;
  std::uint64_t bits = static_cast<std::uint64_t>(iCount) * 8;
  std::uint8_t* length = tail + blocks * MD5_BLOCK_SIZE - 8;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(length, &bits, sizeof bits);
  } else {
    for (std::size_t i = 0; i < 8; ++i, bits >>= 8) length[i] = static_cast<std::uint8_t>(bits);
  }
  nettle_md5_compress(state, tail);
  if (blocks == 2) nettle_md5_compress(state, tail + MD5_BLOCK_SIZE);
  // The state's words, little-endian.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(oDigest, state, sizeof state);
  } else {
    for (std::size_t w = 0; w < 4; ++w) {
      for (std::size_t i = 0; i < 4; ++i) oDigest[4 * w + i] = static_cast<std::uint8_t>(state[w] >> (8 * i));
    }
  }
}

}  // namespace

// MD5 with its state on the stack: nothing shared between calls, so any number of threads may call at
// once. (OpenSSL's EVP interface allocates and frees the algorithm's state on every initialisation,
// which costs more than a short message.)
int VORSysHash_DigestTo(int iAlgorithm, const char* iBytes, int iCount, unsigned char* oDigest, int iCapacity,
                        int& oLength) {
  oLength = 0;
  if (iAlgorithm != 0 || iCount < 0 || (iCount > 0 && !iBytes) || !oDigest || iCapacity < kMd5Length)
    return -1;
  const tev_test::DigestFault fault = tev_test::GetDigestFault();
  if (fault == tev_test::DigestFault::kFail) return -1;

  const int handed = fault == tev_test::DigestFault::kWrongLength ? kMd5Length - 1 : kMd5Length;
  if (handed == kMd5Length) {
    Md5(reinterpret_cast<const std::uint8_t*>(iBytes), static_cast<std::size_t>(iCount), oDigest);
  } else {
    // The test switch's short digest: its first bytes only, the caller's other bytes left as they were.
    std::uint8_t digest[kMd5Length];
    Md5(reinterpret_cast<const std::uint8_t*>(iBytes), static_cast<std::size_t>(iCount), digest);
    std::memcpy(oDigest, digest, static_cast<std::size_t>(handed));
  }
  oLength = handed;
  return 0;
}

// The digest into a buffer of its own, which the caller frees.
int VORSysHash_Digest(int iAlgorithm, const char* iBytes, int iCount, unsigned char*& oDigest, int& oLength) {
  oDigest = nullptr;
  oLength = 0;
  if (iAlgorithm != 0 || iCount < 0 || (iCount > 0 && !iBytes)) return -1;
  if (tev_test::GetDigestFault() == tev_test::DigestFault::kFail) return -1;
  std::unique_ptr<unsigned char, OperatorDelete> buffer(
      static_cast<unsigned char*>(::operator new(static_cast<std::size_t>(kMd5Length))));
  const int rc = VORSysHash_DigestTo(iAlgorithm, iBytes, iCount, buffer.get(), kMd5Length, oLength);
  if (rc < 0) return rc;
  oDigest = buffer.release();
  return rc;
}
