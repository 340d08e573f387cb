// The host's dynamic array with its memory accounting, and the in-memory stream.
#include "host_fixture.h"

#include <cstdint>

using namespace mudbox;

namespace {

using StoreTest = HostTest;

// Two 32-bit integers, so each element is 8 bytes; the stream test below expects exactly that as
// the recorded element size of the "pairs" block.
struct Pair {
    int32_t a, b;
};

}  // namespace

// Growth is traced from an empty store: each time the store fills, its capacity becomes twice the
// old capacity plus one, so 0 → 1 → 3 → 7 → 15. Nine ints then occupy a 15 × 4 = 60 byte block,
// and the global total rises by exactly that.
TEST_F(StoreTest, GrowsToTwiceItsCapacityPlusOne) {
    const long long before = Block::TotalSize();
    {
        Store<int> s("growth");
        EXPECT_EQ(s.Capacity(), 0u);
        const unsigned expected[] = {1, 3, 3, 7, 7, 7, 7, 15, 15};
        for (unsigned i = 0; i < 9; ++i) {
            ASSERT_TRUE(s.Add(static_cast<int>(i) * 10));
            EXPECT_EQ(s.Capacity(), expected[i]) << "after " << i + 1 << " elements";
        }
        EXPECT_EQ(s.ItemCount(), 9u);
        EXPECT_EQ(s[8], 80);
        EXPECT_EQ(s.Size(), 15 * 4);
        EXPECT_EQ(Block::TotalSize(), before + 15 * 4);

        s.Add(s[0]);  // an element of the array itself survives the growth
        EXPECT_EQ(s.Last(), 0);

        // The copy is moved into `moved`, which leaves the source empty. When the scope ends, `s`,
        // `copy` and `moved` are all destroyed, and the total must return to its starting value.
        Store<int> copy(s);
        Store<int> moved(std::move(copy));
        EXPECT_EQ(moved.ItemCount(), 10u);
        EXPECT_EQ(copy.ItemCount(), 0u);
    }
    EXPECT_EQ(Block::TotalSize(), before) << "every block gives its memory back";
}

TEST_F(StoreTest, ARefusedBlockLeavesTheElementOutAndWritesTheMemoryLog) {
    Store<int> s("budgeted");
    // Capacities 1 and 3 fit within 12 spare bytes. The fourth Add would need a capacity of 7,
    // which is 28 bytes, so it is refused.
    Block::SetBudget(Block::TotalSize() + 12);  // room for a capacity of 3
    EXPECT_TRUE(s.Add(1));
    EXPECT_TRUE(s.Add(2));
    EXPECT_TRUE(s.Add(3));
    EXPECT_TRUE(Block::MemoryLog().isEmpty());

    EXPECT_FALSE(s.Add(4));
    EXPECT_EQ(s.ItemCount(), 3u);
    EXPECT_EQ(s.Capacity(), 3u);
    EXPECT_EQ(s[2], 3);
    ASSERT_EQ(Block::MemoryLog().size(), 1);
    EXPECT_TRUE(Block::MemoryLog()[0].contains("budgeted"));

    // A resize beyond the budget is refused in the same way and leaves the count at 3. Once the
    // budget is set to -1, the same Add succeeds.
    EXPECT_FALSE(s.SetItemCount(100));
    EXPECT_EQ(s.ItemCount(), 3u);
    Block::SetBudget(-1);
    EXPECT_TRUE(s.Add(4));
    EXPECT_EQ(s.ItemCount(), 4u);
}

TEST_F(StoreTest, StreamReturnsWhatWasWrittenInOrder) {
    Geometry* g = addGeometry("G", nullptr);
    Store<Pair> pairs("pairs");
    pairs.Add({1, 2});
    pairs.Add({3, 4});

    Stream s(Stream::modeStore);
    EXPECT_TRUE(s.IsStoring());
    const int32_t number = -7;
    const bool flag = true;
    const Vector v(1.5f, -2, 3);
    s.Write(&number, 4).Write(&flag, 1).Write(&v, 12);
    pairs.Serialize(s);
    s.WriteNodeReference(g);
    // The bytes are 17 of raw fields, then 4 plus 16 for the two 8-byte pairs from the store, then
    // 4 for the node reference.
    EXPECT_EQ(s.Data().size(), 4 + 1 + 12 + 4 + 16 + 4);
    ASSERT_EQ(s.RecordedBlocks().size(), 1u);
    EXPECT_EQ(s.RecordedBlocks()[0].name, "pairs");
    EXPECT_EQ(s.RecordedBlocks()[0].size, pairs.Size());
    EXPECT_EQ(s.RecordedBlocks()[0].elementSize, 8u);

    // A stream built from existing data starts in loading mode and reads the fields back in the
    // order they were written.
    Stream in(s.Data());
    EXPECT_FALSE(in.IsStoring());
    int32_t n = 0;
    bool f = false;
    Vector w;
    Store<Pair> back("back");
    in.Read(&n, 4).Read(&f, 1).Read(&w, 12);
    back.Serialize(in);
    EXPECT_EQ(n, -7);
    EXPECT_TRUE(f);
    EXPECT_EQ(w, v);
    ASSERT_EQ(back.ItemCount(), 2u);
    EXPECT_EQ(back[1].a, 3);
    EXPECT_EQ(back[1].b, 4);
    EXPECT_EQ(in.ReadNodeReference(), g);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.Failed());
}

TEST_F(StoreTest, ReadingPastTheEndGivesZerosAndFails) {
    Stream s;
    const int16_t half = 0x1234;
    s.Write(&half, 2);
    s.BeginLoading();
    int32_t value = -1;
    s.Read(&value, 4);
    EXPECT_EQ(value, 0x1234);  // the two bytes there, then zeros
    EXPECT_TRUE(s.Failed());
    // Once the stream has failed, a node reference reads as null and every later read fills its
    // target with zeros.
    EXPECT_EQ(s.ReadNodeReference(), nullptr);
    float after = 1.0f;
    s.Read(&after, 4);
    EXPECT_EQ(after, 0.0f);
}

TEST_F(StoreTest, ADamagedCountReadsAsAnEmptyArrayWithoutAskingForMemory) {
    Stream s;
    // The count read here is far larger than the stream could hold, so the store must give up
    // without requesting any memory.
    const uint32_t absurd = 0xFFFFFFF0u;
    const int32_t tail = 42;
    s.Write(&absurd, 4).Write(&tail, 4);
    s.BeginLoading();
    Store<Vector> positions("positions");
    positions.Add({1, 1, 1});
    // The budget leaves no room for growth, so any allocation attempt would appear in the memory
    // log. An empty log therefore shows that none was made, while the store still ends up empty
    // and the stream is marked failed.
    Block::SetBudget(Block::TotalSize());  // any request for more would be logged
    positions.Serialize(s);
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(positions.ItemCount(), 0u);
    EXPECT_TRUE(Block::MemoryLog().isEmpty());
}

TEST_F(StoreTest, ARefusedArrayStillLetsTheNextFieldReadRight) {
    Store<int> ids("ids");
    for (int i = 0; i < 5; ++i) ids.Add(i);
    Stream s;
    ids.Serialize(s);
    const int32_t state = 1;
    s.Write(&state, 4);
    s.BeginLoading();

    Store<int> back("back");
    // The refused array still has to be skipped in full, so that the int32 written after it reads
    // back as 1.
    Block::SetBudget(Block::TotalSize());
    back.Serialize(s);
    EXPECT_EQ(back.ItemCount(), 0u);
    EXPECT_EQ(Block::MemoryLog().size(), 1);
    int32_t readState = 0;
    s.Read(&readState, 4);
    EXPECT_EQ(readState, 1);
}

TEST_F(StoreTest, NodeRecordCarriesTheName) {
    Node a, b;
    // A non-ASCII character checks that the name survives the round trip intact, and the stream
    // ends exactly after the record.
    a.SetName("Shelf \u00e9");
    Stream s;
    a.Serialize(s);
    s.BeginLoading();
    b.Serialize(s);
    EXPECT_EQ(b.Name(), "Shelf \u00e9");
    EXPECT_TRUE(s.AtEnd());
}
