/*
 * Gives each test a fresh kernel and builds meshes and geometries on its scene. SetUp sets the
 * block budget to -1, clears the memory log and records the live node count before creating the
 * kernel. TearDown destroys the kernel, repeats the block reset and expects the live node count
 * back where it started, so any node left alive fails the test.
 */
#include "host_fixture.h"

#include "primitives.h"

#include <QCoreApplication>
#include <QEvent>

void HostTest::SetUp() {
    mudbox::Block::SetBudget(-1);
    mudbox::Block::ClearMemoryLog();
    m_iLiveNodesBefore = mudbox::Node::LiveNodeCount();
    m_pKernel = std::make_unique<class mudbox::Kernel>();
}

void HostTest::TearDown() {
    // Windows closed during the test are deleted while the kernel still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_pKernel.reset();
    mudbox::Block::SetBudget(-1);
    mudbox::Block::ClearMemoryLog();
    EXPECT_EQ(mudbox::Node::LiveNodeCount(), m_iLiveNodesBefore) << "nodes outlived the kernel";
}

mudbox::Mesh* HostTest::makeMesh(mudbox::Topology::FaceType type, const std::vector<mudbox::Vector>& positions,
                                 const std::vector<unsigned>& indices) {
    return hostapp::createMesh(*scene(), type, positions, indices);
}

mudbox::Geometry* HostTest::addGeometry(const QString& name, mudbox::Mesh* mesh, bool addToScene) {
    auto* geometry = mudbox::node_cast<mudbox::Geometry>(mudbox::Geometry::CreateInstances(1));
    geometry->SetName(name);
    // Only a mesh that casts to a subdivision level becomes the geometry's level; any other mesh
    // leaves the geometry without one.
    if (auto* level = mudbox::node_cast<mudbox::SubdivisionLevel>(mesh)) {
        geometry->AddLevel(level, 0);
        geometry->SetActiveLevel(level);
    }
    if (addToScene) scene()->AddGeometry(geometry, 0);
    return geometry;
}

QStringList HostTest::messageTexts() {
    QStringList texts;
    for (const auto& message : kernel()->Interface()->MessageLog()) texts << message.text;
    return texts;
}
