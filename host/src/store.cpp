// The host's memory accounting behind every Store.
#include <mudbox/store.h>

#include <mutex>

namespace mudbox {

Error Error::s_cBadAlloc(QStringLiteral("Out of memory"));

namespace {

// Shared by the whole process. Made on first use and never destroyed, so blocks that
// outlive static destruction (arrays in other libraries' statics) still find it.
struct Accounting {
    std::mutex mutex;
    long long total = 0;
    long long budget = -1;
    QStringList log;
};

Accounting& accounting() {
    static Accounting* instance = new Accounting;
    return *instance;
}

}  // namespace

Block::Block(const char* name) : m_sName(name ? name : "Block") {}

Block::Block(const Block& other) : m_sName(other.m_sName) {}

Block& Block::operator=(const Block& other) {
    m_sName = other.m_sName;  // the accounted size belongs to the memory this block holds
    return *this;
}

Block::~Block() { RequestSize(0); }

bool Block::RequestSize(long long newSize) {
    if (newSize < 0) newSize = 0;
    Accounting& a = accounting();
    std::lock_guard<std::mutex> lock(a.mutex);
    const long long growth = newSize - m_iSize;
    if (growth > 0 && a.budget >= 0 && a.total + growth > a.budget) {
        a.log << QStringLiteral("Refused %1 bytes for block \"%2\": %3 of %4 bytes in use")
                     .arg(newSize)
                     .arg(QString::fromLatin1(m_sName))
                     .arg(a.total)
                     .arg(a.budget);
        return false;
    }
    a.total += growth;
    m_iSize = newSize;
    return true;
}

long long Block::TotalSize() {
    Accounting& a = accounting();
    std::lock_guard<std::mutex> lock(a.mutex);
    return a.total;
}

void Block::SetBudget(long long bytes) {
    Accounting& a = accounting();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.budget = bytes < 0 ? -1 : bytes;
}

long long Block::Budget() {
    Accounting& a = accounting();
    std::lock_guard<std::mutex> lock(a.mutex);
    return a.budget;
}

const QStringList& Block::MemoryLog() { return accounting().log; }

void Block::ClearMemoryLog() {
    Accounting& a = accounting();
    std::lock_guard<std::mutex> lock(a.mutex);
    a.log.clear();
}

}  // namespace mudbox
