// The host's in-memory stream, through which operations and nodes write and read records.
#pragma once

#include <mudbox/store.h>

#include <QByteArray>
#include <QString>

#include <vector>

namespace mudbox {

class Node;

// A stream is either storing (Write appends) or loading (Read takes bytes back in the
// order they were written). Node references are kept as node IDs and resolved through
// the node registry when read: a node that no longer exists reads back as null.
class Stream {
public:
    enum Mode { modeStore, modeLoad };

    explicit Stream(Mode mode = modeStore);
    // A loading stream over bytes written earlier.
    explicit Stream(const QByteArray& data);

    bool IsStoring() const { return m_eMode == modeStore; }
    // Switches a storing stream to loading from the start of what it holds.
    void BeginLoading();

    Stream& Write(const void* data, unsigned int size);
    // Copies the next size bytes; past the end the rest is zeroed and the stream is marked failed.
    Stream& Read(void* data, unsigned int size);

    // Passes over the next size bytes of a loading stream (as Read, without keeping them).
    Stream& Skip(unsigned int size);

    void WriteNodeReference(const Node* node);
    Node* ReadNodeReference();

    // Notes that a host array of this block name, size in bytes and element size was
    // transferred; the notes are kept beside the bytes, not in them.
    void RecordBlock(const QString& blockName, long long blockSize, unsigned int elementSize);
    struct BlockNote {
        QString name;
        long long size;
        unsigned int elementSize;
    };
    const std::vector<BlockNote>& RecordedBlocks() const { return m_aBlocks; }

    const QByteArray& Data() const { return m_aData; }
    int Position() const { return m_iPosition; }
    bool AtEnd() const { return m_iPosition >= m_aData.size(); }
    // Bytes left to read.
    unsigned int Remaining() const {
        return m_iPosition < m_aData.size() ? static_cast<unsigned int>(m_aData.size() - m_iPosition) : 0u;
    }
    bool Failed() const { return m_bFailed; }
    // Marks the stream failed (a reader found its record damaged).
    void SetFailed() { m_bFailed = true; }

private:
    Mode m_eMode;
    QByteArray m_aData;
    int m_iPosition = 0;
    bool m_bFailed = false;
    std::vector<BlockNote> m_aBlocks;
};

template <typename T>
void Store<T>::Serialize(Stream& s) {
    if (s.IsStoring()) {
        unsigned int count = ItemCount();
        s.Write(&count, 4);
        if (count) s.Write(begin(), count * static_cast<unsigned int>(sizeof(T)));
    } else {
        unsigned int count = 0;
        s.Read(&count, 4);
        Clear();
        if (count > s.Remaining() / sizeof(T)) {
            // More elements than the stream holds: a damaged record. Nothing is read, so a
            // broken count can never ask for an absurd block; what follows reads as zeros.
            s.SetFailed();
            s.Skip(s.Remaining());
        } else if (count && SetItemCount(count)) {
            s.Read(begin(), count * static_cast<unsigned int>(sizeof(T)));
        } else {
            s.Skip(count * static_cast<unsigned int>(sizeof(T)));  // refused: the next field still reads right
        }
    }
    s.RecordBlock(QString::fromLatin1(Name()), Size(), static_cast<unsigned int>(sizeof(T)));
}

}  // namespace mudbox
