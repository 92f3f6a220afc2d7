/*
 * Checks the ownership rules of the byte buffer: a buffer is null when it lacks bytes or a
 * positive size, copying gives each object its own storage, and moving or fastSet passes an
 * existing pointer along. The helpers turn strings into buffers and back so that contents compare
 * as text. Where ownership matters the tests compare pointers too, since equal text alone cannot
 * tell a copy from a handover.
 */
#include "kumo/foundation/Data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

using kumo::Data;

// Goes through copy(), so the text may be a temporary that dies when the call returns.
Data dataOf(const std::string& text) {
    Data d;
    d.copy(reinterpret_cast<const unsigned char*>(text.data()), static_cast<ptrdiff_t>(text.size()));
    return d;
}

std::string textOf(const Data& d) {
    return std::string(reinterpret_cast<const char*>(d.getBytes()), static_cast<size_t>(d.getSize()));
}

// fastSet() takes over its pointer and the buffer frees it later, so the bytes must come from
// malloc and not from new or the stack.
unsigned char* mallocBytes(const std::string& text) {
    auto* bytes = static_cast<unsigned char*>(std::malloc(text.size()));
    std::memcpy(bytes, text.data(), text.size());
    return bytes;
}

TEST(Data, EmptyBuffersAreNull) {
    const Data empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(empty.getBytes(), nullptr);
    EXPECT_EQ(empty.getSize(), 0);
    EXPECT_TRUE(Data::Null.isNull());

    Data sizeZero;
    sizeZero.fastSet(mallocBytes("x"), 0);
    EXPECT_TRUE(sizeZero.isNull());  // bytes but no size: still null (and still freed)
}

TEST(Data, CopyDuplicatesTheBytes) {
    // The explicit length keeps the embedded zero: 10 characters, the zero and 11 more make 22.
    // Without it the string would end after "some bytes".
    const std::string text("some bytes\0with a zero", 22);
    const Data d = dataOf(text);
    EXPECT_FALSE(d.isNull());
    EXPECT_EQ(d.getSize(), 22);
    EXPECT_EQ(textOf(d), text);
    EXPECT_NE(static_cast<const void*>(d.getBytes()), static_cast<const void*>(text.data()));
}

TEST(Data, CopyOfNothingEmptiesTheBuffer) {
    const unsigned char bytes[] = {1, 2, 3};
    for (ptrdiff_t size : {ptrdiff_t{0}, ptrdiff_t{-1}, ptrdiff_t{-100}}) {
        SCOPED_TRACE(size);
        Data d = dataOf("held before");
        d.copy(bytes, size);  // the previous bytes are freed: the leak checker would see them
        EXPECT_TRUE(d.isNull());
        EXPECT_EQ(d.getBytes(), nullptr);
        EXPECT_EQ(d.getSize(), 0);
    }
}

TEST(Data, CopyFromItsOwnBytes) {
    Data d = dataOf("0123456789");
    // The source lies inside the buffer being replaced, so the old bytes must stay readable until
    // the four from offset 3 have been taken.
    d.copy(d.getBytes() + 3, 4);
    EXPECT_EQ(textOf(d), "3456");
}

TEST(Data, CopyConstructionAndAssignmentAreDeep) {
    const Data source = dataOf("abc");
    Data copy(source);
    EXPECT_EQ(textOf(copy), "abc");
    EXPECT_NE(copy.getBytes(), source.getBytes());
    copy.getBytes()[0] = 'z';
    EXPECT_EQ(textOf(source), "abc");

    Data assigned = dataOf("something longer");
    assigned = source;
    EXPECT_EQ(textOf(assigned), "abc");
    EXPECT_NE(assigned.getBytes(), source.getBytes());

    const Data& alias = assigned;
    assigned = alias;
    EXPECT_EQ(textOf(assigned), "abc");

    const Data emptyCopy(Data::Null);
    EXPECT_TRUE(emptyCopy.isNull());
}

TEST(Data, MovingHandsTheBufferOver) {
    Data source = dataOf("moved");
    // Noted before the move, because the source reports a null pointer afterwards.
    const unsigned char* bytes = source.getBytes();

    Data moved(std::move(source));
    EXPECT_EQ(moved.getBytes(), bytes);
    EXPECT_EQ(moved.getSize(), 5);
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(source.getBytes(), nullptr);
    EXPECT_EQ(source.getSize(), 0);

    Data holder = dataOf("freed on assignment");
    holder = std::move(moved);
    EXPECT_EQ(holder.getBytes(), bytes);
    EXPECT_EQ(textOf(holder), "moved");
    EXPECT_TRUE(moved.isNull());

    Data& same = holder;  // a self-move as code meets it, through another name
    holder = std::move(same);
    EXPECT_EQ(textOf(holder), "moved");
}

TEST(Data, FastSetAdoptsTheBufferWithoutCopying) {
    unsigned char* bytes = mallocBytes("adopted");
    Data d;
    d.fastSet(bytes, 7);
    EXPECT_EQ(d.getBytes(), bytes);
    EXPECT_EQ(d.getSize(), 7);
    EXPECT_EQ(textOf(d), "adopted");
    // The destructor frees the adopted buffer: the leak checker would report it otherwise.
}

TEST(Data, ReturningByValueMovesTheBuffer) {
    auto make = [] {
        Data d;
        d.fastSet(mallocBytes("file"), 4);
        return d;
    };
    const Data d = make();
    EXPECT_EQ(textOf(d), "file");
}

}  // namespace
