// The host's growable array and its memory accounting.
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace mudbox {

class Stream;

// The host's allocation error, raised (thrown) when memory cannot be allocated.
class Error {
public:
    explicit Error(const QString& message = QString()) : m_sMessage(message) {}
    const QString& Message() const { return m_sMessage; }
    static Error s_cBadAlloc;

private:
    QString m_sMessage;
};

// Every Block registers the memory it holds with the host's memory accounting.
// Tests may set a budget: a block that would take the total above it is refused,
// which writes a line to the memory log.
class Block {
public:
    explicit Block(const char* name = "Block");
    Block(const Block& other);
    Block& operator=(const Block& other);
    virtual ~Block();

    const char* Name() const { return m_sName; }
    // Bytes this block holds now.
    long long Size() const { return m_iSize; }

    // Asks the accounting for a new size. False (and a line in the memory log) when the
    // budget refuses it; the block's size is then unchanged.
    bool RequestSize(long long newSize);

    // The accounting, shared by the whole process.
    static long long TotalSize();
    // A negative budget means no limit (the default).
    static void SetBudget(long long bytes);
    static long long Budget();
    static const QStringList& MemoryLog();
    static void ClearMemoryLog();

protected:
    void SwapAccount(Block& o) noexcept { std::swap(m_iSize, o.m_iSize); }

private:
    const char* m_sName;
    long long m_iSize = 0;
};

// The host's dynamic array. When full it grows to twice its capacity plus one.
// When the accounting refuses the larger block, Add leaves the element out (and returns
// false); when the allocation itself fails, Error::s_cBadAlloc is thrown.
template <typename T>
class Store : public Block {
    static_assert(std::is_trivially_copyable<T>::value, "Store holds plain records");

public:
    explicit Store(const char* name = "Store") : Block(name) {}
    Store(const Store& o) : Block(o.Name()) { CopyFrom(o); }
    Store(Store&& o) noexcept : Block(o.Name()) { Swap(o); }
    Store& operator=(const Store& o) {
        if (this != &o) { Clear(true); CopyFrom(o); }
        return *this;
    }
    Store& operator=(Store&& o) noexcept {
        if (this != &o) { Clear(true); Swap(o); }
        return *this;
    }
    ~Store() override { Clear(true); }

    unsigned int ItemCount() const { return m_iSize; }
    unsigned int Capacity() const { return m_iCapacity; }
    bool IsEmpty() const { return m_iSize == 0; }

    T& operator[](unsigned int i) { return m_pArray[i]; }
    const T& operator[](unsigned int i) const { return m_pArray[i]; }
    T* begin() { return m_pArray; }
    T* end() { return m_pArray + m_iSize; }
    const T* begin() const { return m_pArray; }
    const T* end() const { return m_pArray + m_iSize; }
    T& Last() { return m_pArray[m_iSize - 1]; }
    const T& Last() const { return m_pArray[m_iSize - 1]; }

    // Appends one element; false when the host refused the memory (the element is not added).
    bool Add(const T& value) {
        if (m_iSize == m_iCapacity) {
            T copy = value;  // value may live in the array that Grow moves
            if (m_iCapacity > (~0u - 1u) / 2u) return false;  // the count would overflow
            if (!Grow(m_iCapacity * 2 + 1)) return false;
            m_pArray[m_iSize++] = copy;
            return true;
        }
        m_pArray[m_iSize++] = value;
        return true;
    }
    // Sets the count (new elements are zeroed); false when the host refused the memory.
    bool SetItemCount(unsigned int count) {
        if (count > m_iCapacity && !Grow(count)) return false;
        if (count > m_iSize) std::memset(static_cast<void*>(m_pArray + m_iSize), 0, sizeof(T) * (count - m_iSize));
        m_iSize = count;
        return true;
    }
    // Makes room for count elements without changing the count.
    bool Reserve(unsigned int count) { return count <= m_iCapacity || Grow(count); }
    // Forgets the elements; with release, frees the memory too.
    void Clear(bool release = false) {
        m_iSize = 0;
        if (release && m_pArray) {
            ::operator delete(m_pArray);
            m_pArray = nullptr;
            m_iCapacity = 0;
            RequestSize(0);
        }
    }
    void Swap(Store& o) noexcept {
        std::swap(m_pArray, o.m_pArray);
        std::swap(m_iSize, o.m_iSize);
        std::swap(m_iCapacity, o.m_iCapacity);
        SwapAccount(o);  // the accounted sizes follow the memory
    }

    // The array's own record: count (unsigned 32-bit), the elements, then RecordBlock.
    void Serialize(Stream& s);  // defined in stream.h

private:
    bool Grow(unsigned int capacity) {
        if (!RequestSize(static_cast<long long>(capacity) * static_cast<long long>(sizeof(T)))) return false;
        T* fresh = static_cast<T*>(::operator new(sizeof(T) * capacity, std::nothrow));
        if (!fresh) {
            RequestSize(static_cast<long long>(m_iCapacity) * static_cast<long long>(sizeof(T)));
            throw Error::s_cBadAlloc;
        }
        if (m_pArray) {
            std::memcpy(static_cast<void*>(fresh), m_pArray, sizeof(T) * m_iSize);
            ::operator delete(m_pArray);
        }
        m_pArray = fresh;
        m_iCapacity = capacity;
        return true;
    }
    void CopyFrom(const Store& o) {
        if (o.m_iSize && Grow(o.m_iSize)) {
            std::memcpy(static_cast<void*>(m_pArray), o.m_pArray, sizeof(T) * o.m_iSize);
            m_iSize = o.m_iSize;
        }
    }
    T* m_pArray = nullptr;
    unsigned int m_iSize = 0;
    unsigned int m_iCapacity = 0;

    template <typename> friend class Store;
};

}  // namespace mudbox
