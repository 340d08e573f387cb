// The in-memory stream.
#include <mudbox/node.h>
#include <mudbox/stream.h>

#include <cstdint>
#include <cstring>

namespace mudbox {

Stream::Stream(Mode mode) : m_eMode(mode) {}

Stream::Stream(const QByteArray& data) : m_eMode(modeLoad), m_aData(data) {}

// Switches a stored stream to reading its own bytes from the start, clearing any earlier failure.
void Stream::BeginLoading() {
    m_eMode = modeLoad;
    m_iPosition = 0;
    m_bFailed = false;
}

// Outside store mode nothing is appended and the stream is marked failed; a zero size or null data
// appends nothing without failing.
Stream& Stream::Write(const void* data, unsigned int size) {
    if (m_eMode != modeStore) {
        m_bFailed = true;
        return *this;
    }
    if (size && data) m_aData.append(static_cast<const char*>(data), static_cast<int>(size));
    return *this;
}

// Copies at most the remaining bytes and zero-fills the rest, failing on any shortfall: with 3
// bytes left, a 4-byte read copies 3, zeroes 1, advances 3. Outside load mode nothing is
// available.
Stream& Stream::Read(void* data, unsigned int size) {
    if (!size) return *this;
    unsigned int available = m_eMode == modeLoad ? Remaining() : 0u;
    const unsigned int taken = size < available ? size : available;
    if (data) {
        if (taken) std::memcpy(data, m_aData.constData() + m_iPosition, taken);
        if (taken < size) std::memset(static_cast<char*>(data) + taken, 0, size - taken);
    }
    m_iPosition += static_cast<int>(taken);
    if (taken < size) m_bFailed = true;
    return *this;
}

Stream& Stream::Skip(unsigned int size) { return Read(nullptr, size); }

// A null node is written as ID 0, four bytes.
void Stream::WriteNodeReference(const Node* node) {
    const int32_t id = node ? node->ID() : 0;
    Write(&id, 4);
}

// A short read leaves the ID at 0 through Read's zero fill.
Node* Stream::ReadNodeReference() {
    int32_t id = 0;
    Read(&id, 4);
    return Node::ByID(id);
}

void Stream::RecordBlock(const QString& blockName, long long blockSize, unsigned int elementSize) {
    m_aBlocks.push_back({blockName, blockSize, elementSize});
}

}  // namespace mudbox
