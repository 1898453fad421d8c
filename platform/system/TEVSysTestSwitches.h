// Switches by which tests make the system layer fail on purpose. They are process-wide and off by
// default; nothing outside tests sets them.
#pragma once

#include "TEVSysTypes.h"

namespace tev_test {

enum class DigestFault {
  kNone,         // digests are computed
  kFail,         // VORSysHash_Digest returns a negative result
  kWrongLength,  // VORSysHash_Digest succeeds with a 15-byte buffer
};

TEVSYS_API void SetHashTableInsertFails(bool iFails);
TEVSYS_API bool HashTableInsertFails();

TEVSYS_API void SetDigestFault(DigestFault iFault);
TEVSYS_API DigestFault GetDigestFault();

}  // namespace tev_test
