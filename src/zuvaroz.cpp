// filled by the ZuvaRoz work
#include "razivadov.h"

mudbox::Vector RaziVadov::mirrorPoint(mudbox::Vector point, mudbox::Vector, mudbox::Vector, mudbox::Vector,
                                      MirrorDirection) {
    return point;
}

mudbox::Mesh* RaziVadov::mirrorMesh(const mudbox::Mesh&, const mudbox::Camera&, mudbox::Vector, MirrorDirection) {
    return nullptr;
}

CurveTriangulation RaziVadov::triangulateViewCurve(QList<mudbox::Vector>) { return CurveTriangulation(); }

mudbox::Mesh* RaziVadov::curveToMesh(QList<mudbox::Vector>, const mudbox::Geometry&) { return nullptr; }

void RaziVadov::doZuvaRoz() {}
