#include "TEVSmallBlocks.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>

namespace tev_detail {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::size_t kGrain = 16;
// A block is the address of its chunk, then the object: 16-byte steps, as the general allocator's.
constexpr std::size_t kLink = sizeof(void*);
constexpr std::size_t kClasses = (SmallBlocks::kMaxBytes + kLink) / kGrain;

// The head of a chunk; its blocks follow.
struct Chunk {
  Chunk* previous;  // in its class's list of chunks with a free block
  Chunk* next;
  void* freed;           // the chunk's freed objects, each holding the address of the next (null at the end)
  std::uint32_t used;    // blocks handed out and not freed
  std::uint32_t carved;  // blocks taken so far from the part never handed out
  std::uint32_t capacity;
  std::uint32_t blockBytes;
};
// The first block starts 8 bytes short of a 16-byte boundary, so that every object (after its
// chunk's address) is aligned as the general allocator aligns: chunks come 16-byte aligned.
constexpr std::size_t kFirstBlock = (sizeof(Chunk) + kLink + kGrain - 1) / kGrain * kGrain - kLink;

std::size_t ClassOf(std::size_t iBytes) {
  return (iBytes + kLink - 1) / kGrain;
}

struct SizeClass {
  std::atomic_flag busy;  // clear: nobody holds the class
  Chunk* open = nullptr;  // chunks with a free block, the most recently opened first
};

// Constant-initialised: usable from any static initialisation or destruction.
constinit SizeClass gClasses[kClasses];
constinit std::atomic<long> gChunks{0};

// Waits until no other thread holds the class, then holds it. Out of line, as the chunk's making
// below: the usual allocation then runs without saving registers for a call.
[[gnu::noinline, gnu::cold]] void WaitAndHold(SizeClass& ioClass) {
  do {
    std::this_thread::yield();
  } while (ioClass.busy.test_and_set(std::memory_order_acquire));
}

// Holds a class for the few instructions of a block's allocation or release.
class Hold {
 public:
  explicit Hold(SizeClass& ioClass) : _class(ioClass) {
    if (_class.busy.test_and_set(std::memory_order_acquire)) WaitAndHold(_class);
  }
  ~Hold() { _class.busy.clear(std::memory_order_release); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  SizeClass& _class;
};

void Open(SizeClass& ioClass, Chunk* ioChunk) {
  ioChunk->previous = nullptr;
  ioChunk->next = ioClass.open;
  if (ioClass.open) ioClass.open->previous = ioChunk;
  ioClass.open = ioChunk;
}

void Close(SizeClass& ioClass, Chunk* ioChunk) {
  if (ioChunk->previous) {
    ioChunk->previous->next = ioChunk->next;
  } else {
    ioClass.open = ioChunk->next;
  }
  if (ioChunk->next) ioChunk->next->previous = ioChunk->previous;
  ioChunk->previous = ioChunk->next = nullptr;
}

// A new chunk for the class of index iIndex, opened in it; null when memory is short.
[[gnu::noinline]] Chunk* NewChunk(SizeClass& ioClass, std::size_t iIndex) {
  void* memory = ::operator new(kChunkBytes, std::nothrow);
  if (!memory) return nullptr;
  const auto blockBytes = static_cast<std::uint32_t>((iIndex + 1) * kGrain);
  Chunk* chunk = new (memory) Chunk{
      nullptr,   nullptr, nullptr, 0, 0, static_cast<std::uint32_t>((kChunkBytes - kFirstBlock) / blockBytes),
      blockBytes};
  gChunks.fetch_add(1, std::memory_order_relaxed);
  Open(ioClass, chunk);
  return chunk;
}

}  // namespace

void* SmallBlocks::Allocate(std::size_t iBytes) noexcept {
  if (!kPooled || iBytes == 0 || iBytes > kMaxBytes) return ::operator new(iBytes, std::nothrow);
  const std::size_t index = ClassOf(iBytes);
  SizeClass& sizeClass = gClasses[index];
  const Hold hold(sizeClass);
  Chunk* chunk = sizeClass.open;
  if (!chunk && !(chunk = NewChunk(sizeClass, index))) return nullptr;
  unsigned char* object = nullptr;
  if (chunk->freed) {
    object = static_cast<unsigned char*>(chunk->freed);
    std::memcpy(&chunk->freed, object, sizeof chunk->freed);
  } else {
    unsigned char* block = reinterpret_cast<unsigned char*>(chunk) + kFirstBlock +
                           static_cast<std::size_t>(chunk->carved++) * chunk->blockBytes;
    std::memcpy(block, &chunk, sizeof chunk);
    object = block + kLink;
  }
  if (++chunk->used == chunk->capacity) Close(sizeClass, chunk);
  return object;
}

void SmallBlocks::Free(void* iBlock, std::size_t iBytes) noexcept {
  if (!iBlock) return;
  if (!kPooled || iBytes == 0 || iBytes > kMaxBytes) {
    ::operator delete(iBlock);
    return;
  }
  Chunk* chunk = nullptr;
  std::memcpy(&chunk, static_cast<unsigned char*>(iBlock) - kLink, sizeof chunk);
  SizeClass& sizeClass = gClasses[ClassOf(iBytes)];
  bool empty = false;
  {
    const Hold hold(sizeClass);
    if (chunk->used == chunk->capacity) Open(sizeClass, chunk);  // it was full
    std::memcpy(iBlock, &chunk->freed, sizeof chunk->freed);
    chunk->freed = iBlock;
    if (--chunk->used == 0) {
      Close(sizeClass, chunk);
      empty = true;
    }
  }
  if (empty) {
    chunk->~Chunk();
    ::operator delete(chunk);
    gChunks.fetch_sub(1, std::memory_order_relaxed);
  }
}

long SmallBlocks::Chunks() noexcept {
  return gChunks.load(std::memory_order_relaxed);
}

}  // namespace tev_detail
