// Class descriptors, the node registry, operations and the plug-in record.
#include <mudbox/node.h>
#include <mudbox/stream.h>

#include <QHash>

namespace mudbox {

namespace {

// Both registries are made on first use and never destroyed: descriptors are built
// during the static initialisation of every library (in any order) and taken out again
// during its static destruction, and nodes may be destroyed as late as that too.
QHash<QString, const ClassDesc*>& classRegistry() {
    // Entries are keyed by class name. A descriptor without a name is never entered, and a later
    // descriptor with an existing name replaces the earlier entry, because QHash::insert
    // overwrites.
    static auto* registry = new QHash<QString, const ClassDesc*>;
    return *registry;
}

// Maps node IDs to nodes. Entries are added only by Initialize and dropped by the node's
// destructor, so the ID of a destroyed node stops resolving in ByID.
QHash<int, Node*>& nodeRegistry() {
    static auto* registry = new QHash<int, Node*>;
    return *registry;
}

// Holds the last ID handed out. It is pre-incremented, so the first node gets 1 and 0 stays free
// to mean a node that was never entered.
int g_iLastNodeID = 0;

// Writes a 4-byte length and then the UTF-8 bytes, with no terminator. For example, "Node" is
// stored as the size 4 followed by four bytes. The length is written as the raw bytes of an
// unsigned int, so it is in the machine's byte order.
void writeText(Stream& s, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const unsigned int size = static_cast<unsigned int>(bytes.size());
    s.Write(&size, 4);
    if (size) s.Write(bytes.constData(), size);
}

// Reads the record that writeText produces. The length is checked against what the stream still
// holds before any allocation, so a damaged size cannot make the read run past the end.
QString readText(Stream& s) {
    unsigned int size = 0;
    s.Read(&size, 4);
    if (size > s.Remaining()) {  // a damaged record: take nothing more from it
        s.SetFailed();
        s.Skip(s.Remaining());
        return QString();
    }
    // A zero length gives an empty array, and the read is skipped.
    QByteArray bytes(static_cast<int>(size), '\0');
    if (size) s.Read(bytes.data(), size);
    return QString::fromUtf8(bytes);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ClassDesc

ClassDesc::ClassDesc(const ClassDesc* parent, const ClassDesc* base, const QString& name,
                     const QString& displayName, Factory factory, int version, int flags)
    : m_pParent(parent), m_pBase(base), m_sName(name), m_sDisplayName(displayName),
      m_pFactory(factory), m_iVersion(version), m_iFlags(flags) {
    if (!m_sName.isEmpty()) classRegistry().insert(m_sName, this);
}

// The entry is erased only if it still points at this descriptor. Destroying a descriptor whose
// name was later taken by another therefore leaves the newer entry in place.
ClassDesc::~ClassDesc() {
    auto& registry = classRegistry();
    auto it = registry.find(m_sName);
    if (it != registry.end() && it.value() == this) registry.erase(it);
}

// Walks the parent chain starting at this class itself, so a class counts as derived from itself.
// The base pointer plays no part in this check, and a null class always gives false.
bool ClassDesc::IsDerivedFrom(const ClassDesc* cls) const {
    if (!cls) return false;
    for (const ClassDesc* c = this; c; c = c->m_pParent)
        if (c == cls) return true;
    return false;
}

// Node and Operation are built without a factory, so for them this returns null whatever the
// count.
Node* ClassDesc::CreateInstances(unsigned int count) const {
    return m_pFactory ? m_pFactory(count) : nullptr;
}

const ClassDesc* ClassDesc::Find(const QString& name) { return classRegistry().value(name, nullptr); }

// The names are sorted because QHash keys come out in no defined order.
QStringList ClassDesc::RegisteredNames() {
    QStringList names = classRegistry().keys();
    names.sort();
    return names;
}

// ---------------------------------------------------------------------------------------
// Node

ClassDesc Node::s_cNodeClass(nullptr, nullptr, QStringLiteral("Node"), QStringLiteral("Node"), nullptr);

Node::Node() = default;

// A node that was never entered has ID 0 and nothing to remove.
Node::~Node() {
    if (m_iID) nodeRegistry().remove(m_iID);
}

// This must run before ByID can find the node or a scene accepts it as a listener. Later calls
// keep the first ID.
void Node::Initialize() {
    if (m_iID) return;  // a node is entered once
    m_iID = ++g_iLastNodeID;
    nodeRegistry().insert(m_iID, this);
}

void Node::OnNodeEvent(int, Node*) {}
void Node::OnEvent(int) {}
// The class argument is ignored, so the same stored name comes back for any class.
QString Node::Name(const ClassDesc*) const { return m_sName; }
void Node::SetName(const QString& name) { m_sName = name; }
QString Node::StringID() const { return m_sStringID; }
void Node::SetStringID(const QString& id) { m_sStringID = id; }
QString Node::DisplayName() const { return m_sDisplayName; }
void Node::SetDisplayName(const QString& name) { m_sDisplayName = name; }
QString Node::HelpID() const { return m_sHelpID; }
void Node::SetHelpID(const QString& id) { m_sHelpID = id; }
QWidget* Node::CreatePropertiesWindow(QWidget*) { return nullptr; }

// Only the name is stored. The string ID, display name and help ID are neither written nor read.
void Node::Serialize(Stream& s) {
    if (s.IsStoring())
        writeText(s, m_sName);
    else
        m_sName = readText(s);
}

bool Node::CheckValidity(int) const { return true; }

// Copies the four text fields, and ignores a null or self target. The ID is not copied, so the
// target keeps its own registry entry or stays unentered.
void Node::CopyTo(Node* other) const {
    if (!other || other == this) return;
    other->m_sName = m_sName;
    other->m_sStringID = m_sStringID;
    other->m_sDisplayName = m_sDisplayName;
    other->m_sHelpID = m_sHelpID;
}

// Depends on the runtime class having a factory: for a plain Node this returns null. Nothing here
// calls Initialize on the copy.
Node* Node::Duplicate() const {
    const ClassDesc* cls = RuntimeClass();
    Node* copy = cls ? cls->CreateInstances(1) : nullptr;
    if (copy) CopyTo(copy);
    return copy;
}

const ClassDesc* Node::RuntimeClass() const { return &s_cNodeClass; }
const ClassDesc* Node::StaticClass() { return &s_cNodeClass; }

// Uses the dynamic class, so an Operation passes a check against Node's descriptor through its
// parent link.
bool Node::IsKindOf(const ClassDesc* cls) const {
    const ClassDesc* own = RuntimeClass();
    return own && own->IsDerivedFrom(cls);
}

// ID 0 is answered as null without a lookup, since no entered node holds it.
Node* Node::ByID(int id) { return id ? nodeRegistry().value(id, nullptr) : nullptr; }
int Node::LiveNodeCount() { return nodeRegistry().size(); }

// ---------------------------------------------------------------------------------------
// Operation

ClassDesc Operation::s_cOperationClass(&Node::s_cNodeClass, &Node::s_cNodeClass, QStringLiteral("Operation"),
                                       QStringLiteral("Operation"), nullptr);

Operation::Operation() = default;
Operation::~Operation() = default;
const ClassDesc* Operation::RuntimeClass() const { return &s_cOperationClass; }
const ClassDesc* Operation::StaticClass() { return &s_cOperationClass; }
// The default implementation reports failure without doing anything.
bool Operation::ExecuteAndInvert() { return false; }

// ---------------------------------------------------------------------------------------
// Plugin

Plugin::Plugin(const QString& name, const QString& description, const QString& author, const QString& url,
               const QString& buildStamp, Initializer initializer)
    : m_sName(name), m_sDescription(description), m_sAuthor(author), m_sURL(url), m_sBuildStamp(buildStamp),
      m_pInitializer(initializer) {}

}  // namespace mudbox
