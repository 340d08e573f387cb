// A fresh host kernel for every test, and the few builders every test uses.
#pragma once

#include <mudbox/mudbox.h>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    class mudbox::Kernel* kernel() { return m_pKernel.get(); }
    mudbox::Scene* scene() { return m_pKernel->Scene(); }

    // A finished mesh made as every tool makes one: created by the scene, sized, filled,
    // then adjacency and normals calculated. indices holds 3 (triangles) or 4 (quads)
    // corners per face.
    mudbox::Mesh* makeMesh(mudbox::Topology::FaceType type, const std::vector<mudbox::Vector>& positions,
                           const std::vector<unsigned>& indices);
    // A new named geometry with the mesh as its active level, added to the scene unless told not to.
    mudbox::Geometry* addGeometry(const QString& name, mudbox::Mesh* mesh, bool addToScene = true);
    // The texts of the message boxes shown so far, oldest first.
    QStringList messageTexts();

private:
    std::unique_ptr<class mudbox::Kernel> m_pKernel;
    int m_iLiveNodesBefore = 0;
};
