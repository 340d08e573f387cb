// Nodes, class descriptors, operations and the plug-in record.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace mudbox {

class Node;
class Stream;

// A class's descriptor: its name, its base class and its factory. Every descriptor
// registers itself by name while it exists, so the host can create instances of a class
// (for example to keep its own copy of an operation) from the name alone.
class ClassDesc {
public:
    using Factory = Node* (*)(unsigned int count);

    // parent: the descriptor of the base class; base: the descriptor whose instances this
    // class's are used as (the same as parent for every class of this host);
    // name / displayName; the factory; version and flags (kept, not interpreted).
    ClassDesc(const ClassDesc* parent, const ClassDesc* base, const QString& name,
              const QString& displayName, Factory factory, int version = 0, int flags = 0);
    ~ClassDesc();
    ClassDesc(const ClassDesc&) = delete;
    ClassDesc& operator=(const ClassDesc&) = delete;

    const QString& Name() const { return m_sName; }
    const QString& DisplayName() const { return m_sDisplayName; }
    const ClassDesc* Parent() const { return m_pParent; }
    Factory FactoryFunction() const { return m_pFactory; }
    int Version() const { return m_iVersion; }
    int Flags() const { return m_iFlags; }

    // True when this class is cls or derives from it.
    bool IsDerivedFrom(const ClassDesc* cls) const;
    // count instances through the factory (null without one); the first is returned.
    Node* CreateInstances(unsigned int count = 1) const;

    // The registry of descriptors by class name.
    static const ClassDesc* Find(const QString& name);
    static QStringList RegisteredNames();

private:
    const ClassDesc* m_pParent;
    const ClassDesc* m_pBase;
    QString m_sName;
    QString m_sDisplayName;
    Factory m_pFactory;
    int m_iVersion;
    int m_iFlags;
};

// Every object the host knows by ID: geometries, meshes, curves, cameras, operations.
// Initialize gives a node its ID (unique for the life of the process, never 0) and
// enters it in the node registry, through which node references resolve; destruction
// takes it out again.
class Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual void Initialize();
    virtual void OnNodeEvent(int event, Node* sender);
    virtual void OnEvent(int event);
    // The node's name; the class descriptor, when given, is ignored by this host.
    virtual QString Name(const ClassDesc* cls = nullptr) const;
    virtual void SetName(const QString& name);
    virtual QString StringID() const;
    virtual void SetStringID(const QString& id);
    virtual QString DisplayName() const;
    virtual void SetDisplayName(const QString& name);
    virtual QString HelpID() const;
    virtual void SetHelpID(const QString& id);
    virtual QWidget* CreatePropertiesWindow(QWidget* parent);
    // A node's own record: its name.
    virtual void Serialize(Stream& s);
    virtual bool CheckValidity(int level = 0) const;
    virtual void CopyTo(Node* other) const;
    virtual Node* Duplicate() const;
    virtual const ClassDesc* RuntimeClass() const;

    static const ClassDesc* StaticClass();
    static ClassDesc s_cNodeClass;

    // 0 until Initialize has run.
    int ID() const { return m_iID; }
    bool IsKindOf(const ClassDesc* cls) const;

    // The node registry: the live node with this ID, or null.
    static Node* ByID(int id);
    static int LiveNodeCount();

private:
    int m_iID = 0;
    QString m_sName, m_sStringID, m_sDisplayName, m_sHelpID;
};

// Casts a node to T when its run-time class is T's class or derives from it.
template <typename T>
T* node_cast(Node* n) {
    return (n && n->IsKindOf(T::StaticClass())) ? static_cast<T*>(n) : nullptr;
}

// An undoable change to the scene. The kernel executes it once when it is committed,
// then reverts and re-executes it for undo and redo through ExecuteAndInvert.
class Operation : public Node {
public:
    Operation();
    ~Operation() override;
    const ClassDesc* RuntimeClass() const override;
    // Applies the operation when it is not applied, reverts it when it is. The base does
    // nothing and returns false.
    virtual bool ExecuteAndInvert();

    static const ClassDesc* StaticClass();
    static ClassDesc s_cOperationClass;
};

// The record a plug-in exports as __myplugin.
class Plugin {
public:
    using Initializer = void (*)();
    Plugin(const QString& name, const QString& description, const QString& author,
           const QString& url, const QString& buildStamp, Initializer initializer);

    const QString& Name() const { return m_sName; }
    const QString& Description() const { return m_sDescription; }
    const QString& Author() const { return m_sAuthor; }
    const QString& URL() const { return m_sURL; }
    const QString& BuildStamp() const { return m_sBuildStamp; }
    Initializer InitializerFunction() const { return m_pInitializer; }

private:
    QString m_sName, m_sDescription, m_sAuthor, m_sURL, m_sBuildStamp;
    Initializer m_pInitializer;
};

}  // namespace mudbox
