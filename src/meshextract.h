// The Mesh Extract window: copies the selected faces of the scene into one new mesh and
// thickens it into a closed shell.
#pragma once

#include <mudbox/mudbox.h>

#include <QDockWidget>

class Ui_MeshExtractForm;

class MeshExtract : public QDockWidget {
    Q_OBJECT

public:
    MeshExtract(QWidget* parent, Qt::WindowFlags flags);
    ~MeshExtract() override;

    static MeshExtract* sMeshExtract;

    // The handler of "Extract": copies the selected faces, thickens the copy by the
    // window's thickness and adds the shell to the scene as "ExtractedMesh" through an
    // ExtractedGeo operation.
    void extractMesh();

    // A new mesh, in world space, of the selected faces of every geometry of the scene and
    // of the vertices the host flags as selected; attached to no geometry. A face without
    // area (the cross product of a quad's diagonals, of a triangle's sides, is zero) is left
    // out; a quad of three distinct corners is a triangle held as a quad, copied as
    // (a, b, c, c). Null, after a message, when there is nothing to copy or the selection
    // mixes quads and triangles.
    static mudbox::Mesh* duplicateSelectedFaces();

    // A new closed shell around the surface: the surface moved along its vertex normals
    // by the thickness (vertices 0 to V-1, faces wound as before), the surface in place
    // with every face reversed (vertices V to 2V-1), and walls joining the two along
    // every open border; a side between two equal corners has no length and gets no wall.
    // The given mesh is only read.
    static mudbox::Mesh* thickenMesh(mudbox::Mesh* mesh, float thickness);

    Ui_MeshExtractForm* ui;
};

// Shows the MeshExtract window, building it when there is none.
void showMeshExtract();
