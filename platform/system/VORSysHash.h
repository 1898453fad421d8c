// Message digests of the system layer.
#pragma once

#include "TEVSysTypes.h"

// Digest of iCount bytes at iBytes with the algorithm iAlgorithm (0: MD5, 16 bytes). On success
// (a result of 0 or more) oDigest points to a buffer allocated with ::operator new, which the caller
// frees with ::operator delete, and oLength holds its length. Any other selector, a negative count or
// a null pointer with a positive count gives a negative result and no buffer. Safe to call from several
// threads at once.
TEVSYS_API int VORSysHash_Digest(int iAlgorithm, const char* iBytes, int iCount, unsigned char*& oDigest,
                                 int& oLength);

// The same digest written into the caller's buffer of iCapacity bytes, for callers that digest many
// short messages: no allocation. The result and oLength are those of VORSysHash_Digest; a buffer too
// small for the digest gives a negative result and oLength 0, as do the refused arguments above.
TEVSYS_API int VORSysHash_DigestTo(int iAlgorithm, const char* iBytes, int iCount, unsigned char* oDigest,
                                   int iCapacity, int& oLength);
