#include "VORSysHash.h"

#include <nettle/md5.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "TEVSysTestSwitches.h"

namespace {

constexpr int kMd5Length = MD5_DIGEST_SIZE;

struct OperatorDelete {
  void operator()(unsigned char* p) const { ::operator delete(p); }
};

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
  md5_ctx context;
  md5_init(&context);
  if (iCount > 0)
    md5_update(&context, static_cast<std::size_t>(iCount), reinterpret_cast<const std::uint8_t*>(iBytes));
  // Nettle writes the first `handed` bytes of the digest.
  md5_digest(&context, static_cast<std::size_t>(handed), oDigest);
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
