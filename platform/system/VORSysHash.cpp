#include "VORSysHash.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <new>

#include "TEVSysTestSwitches.h"

namespace {

constexpr int kMd5Length = 16;

// MD5 is looked up once: passing EVP_md5() to every call makes OpenSSL look the algorithm up again.
const EVP_MD* Md5() {
  struct Fetched {
    EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    ~Fetched() { EVP_MD_free(md); }
  };
  static const Fetched fetched;
  return fetched.md;
}

// One digest context per thread, reused by every call of that thread. After its first set-up the
// context is re-initialised with the digest it already holds, which keeps OpenSSL from freeing and
// allocating the algorithm's state on every call.
struct ThreadContext {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool primed = false;
  ~ThreadContext() { EVP_MD_CTX_free(ctx); }

  bool Init(const EVP_MD* iMd) {
    if (!ctx) return false;
    if (primed && EVP_DigestInit_ex2(ctx, nullptr, nullptr) == 1) return true;
    primed = EVP_DigestInit_ex2(ctx, iMd, nullptr) == 1;
    return primed;
  }
};

ThreadContext& Context() {
  thread_local ThreadContext context;
  return context;
}

struct OperatorDelete {
  void operator()(unsigned char* p) const { ::operator delete(p); }
};

}  // namespace

int VORSysHash_Digest(int iAlgorithm, const char* iBytes, int iCount, unsigned char*& oDigest, int& oLength) {
  oDigest = nullptr;
  oLength = 0;
  if (iAlgorithm != 0 || iCount < 0 || (iCount > 0 && !iBytes)) return -1;
  const tev_test::DigestFault fault = tev_test::GetDigestFault();
  if (fault == tev_test::DigestFault::kFail) return -1;

  const EVP_MD* md = Md5();
  ThreadContext& context = Context();
  if (!md || !context.Init(md)) return -1;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestUpdate(context.ctx, iBytes, static_cast<size_t>(iCount)) != 1 ||
      EVP_DigestFinal_ex(context.ctx, digest, &length) != 1 || length != kMd5Length) {
    context.primed = false;
    return -1;
  }

  const int handed = fault == tev_test::DigestFault::kWrongLength ? kMd5Length - 1 : kMd5Length;
  std::unique_ptr<unsigned char, OperatorDelete> buffer(
      static_cast<unsigned char*>(::operator new(static_cast<std::size_t>(handed))));
  std::memcpy(buffer.get(), digest, static_cast<std::size_t>(handed));
  oDigest = buffer.release();
  oLength = handed;
  return 0;
}
