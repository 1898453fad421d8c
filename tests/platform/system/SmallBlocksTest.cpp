// The small-block chunks: blocks of every size are aligned and keep their bytes apart, freed blocks
// are handed out again, a chunk goes once its last block is freed, and threads that allocate and free
// at once (each other's blocks included) lose nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "TEVSmallBlocks.h"

namespace {

using tev_detail::SmallBlocks;

struct Block {
  unsigned char* bytes;
  std::size_t size;
  unsigned char fill;
};

Block Take(std::size_t iSize, unsigned char iFill) {
  auto* bytes = static_cast<unsigned char*>(SmallBlocks::Allocate(iSize));
  if (bytes) std::memset(bytes, iFill, iSize);
  return Block{bytes, iSize, iFill};
}

// Every byte still holds its block's fill: no other block was carved over it.
bool Intact(const Block& iBlock) {
  return std::all_of(iBlock.bytes, iBlock.bytes + iBlock.size,
                     [&](unsigned char c) { return c == iBlock.fill; });
}

TEST(SmallBlocks, BlocksOfEverySizeAreAlignedAndApartAndTheirChunksGoWithThem) {
  const long chunks = SmallBlocks::Chunks();
  std::vector<Block> blocks;
  // Three blocks of every size up to the largest and past it, and enough of one size for several
  // chunks of that class.
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size = 1; size <= SmallBlocks::kMaxBytes + 8; ++size)
      blocks.push_back(Take(size, static_cast<unsigned char>(size + round)));
  }
  for (int i = 0; i < 3000; ++i) blocks.push_back(Take(112, static_cast<unsigned char>(i)));
  for (const Block& block : blocks) {
    ASSERT_NE(block.bytes, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.bytes) % 16, 0u) << block.size << " bytes";
  }
  for (const Block& block : blocks) ASSERT_TRUE(Intact(block)) << block.size << " bytes";

  // Half of them go, in a shuffled order; the blocks handed out next take their room, and the rest
  // keep their bytes.
  std::mt19937 shuffle(7);
  std::shuffle(blocks.begin(), blocks.end(), shuffle);
  const std::size_t half = blocks.size() / 2;
  for (std::size_t i = 0; i < half; ++i) SmallBlocks::Free(blocks[i].bytes, blocks[i].size);
  blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(half));
  for (std::size_t i = 0; i < half; ++i) {
    const std::size_t size = 1 + i % SmallBlocks::kMaxBytes;
    blocks.push_back(Take(size, static_cast<unsigned char>(~i)));
  }
  for (const Block& block : blocks) ASSERT_TRUE(Intact(block)) << block.size << " bytes";

  // The block freed last is the next one handed out in its class (with chunks at all: built with
  // AddressSanitizer, blocks are the general allocator's).
  const Block last = blocks.back();
  blocks.pop_back();
  SmallBlocks::Free(last.bytes, last.size);
  blocks.push_back(Take(last.size, 0x5a));
  if (SmallBlocks::Chunks() > chunks) {
    EXPECT_EQ(blocks.back().bytes, last.bytes);
  }

  for (const Block& block : blocks) SmallBlocks::Free(block.bytes, block.size);
  EXPECT_EQ(SmallBlocks::Chunks(), chunks) << "a chunk without blocks goes";
  SmallBlocks::Free(nullptr, 16);  // ignored
}

TEST(SmallBlocks, ThreadsAllocateAndFreeAtOnceAndEachOthersBlocks) {
  const long chunks = SmallBlocks::Chunks();
  constexpr int kThreads = 4;
  constexpr int kPerThread = 4000;
  // What each thread keeps for another to free.
  std::vector<std::vector<Block>> kept(kThreads);
  std::vector<char> intact(kThreads, 1);  // one element per thread
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &kept, &intact] {
      std::mt19937 draw(static_cast<std::uint32_t>(t));
      std::vector<Block> mine;
      for (int i = 0; i < kPerThread; ++i) {
        mine.push_back(Take(1 + draw() % SmallBlocks::kMaxBytes, static_cast<unsigned char>(t * 31 + i)));
        // Now and then a block goes at once, from anywhere in the list.
        if (draw() % 3 == 0) {
          const std::size_t at = draw() % mine.size();
          if (!mine[at].bytes || !Intact(mine[at])) intact[static_cast<std::size_t>(t)] = 0;
          SmallBlocks::Free(mine[at].bytes, mine[at].size);
          mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(at));
        }
      }
      kept[static_cast<std::size_t>(t)] = std::move(mine);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(intact[static_cast<std::size_t>(t)]) << "thread " << t;

  // Each thread frees the blocks that the next one kept, all at once.
  threads.clear();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &kept, &intact] {
      for (const Block& block : kept[static_cast<std::size_t>((t + 1) % kThreads)]) {
        if (!block.bytes || !Intact(block)) intact[static_cast<std::size_t>(t)] = 0;
        SmallBlocks::Free(block.bytes, block.size);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(intact[static_cast<std::size_t>(t)]) << "thread " << t;
  EXPECT_EQ(SmallBlocks::Chunks(), chunks);
}

}  // namespace
