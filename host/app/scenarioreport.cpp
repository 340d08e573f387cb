/*
 * Builds one JSON snapshot of the host's state. It holds the loaded plug-in's record, the
 * interface's menu items and message log, and each scene geometry and curve with its transform,
 * selection and mesh figures. It adds each plug-in window with its size and docking, and the
 * kernel's undo and redo counts. Everything is read from the kernel at the moment of the call, so
 * the result shows only what the steps run so far have left.
 */
#include "scenarioreport.h"

#include "pluginloader.h"
#include "primitives.h"
#include "scenariojson.h"
#include "scenariowidgets.h"

#include <mudbox/mudbox.h>

#include <QDockWidget>
#include <QJsonArray>

namespace hostapp {

QString faceTypeName(const mudbox::Topology& mesh) {
    // Any face type other than typeQuadric is reported as "triangles".
    return mesh.Type() == mudbox::Topology::typeQuadric ? QStringLiteral("quads") : QStringLiteral("triangles");
}

namespace {

QJsonArray dockAreaNames(Qt::DockWidgetAreas areas) {
    QJsonArray names;
    // The fixed order keeps the list stable, so a dock allowing left and right always reports
    // ["left", "right"].
    const std::pair<Qt::DockWidgetArea, const char*> all[] = {
        {Qt::LeftDockWidgetArea, "left"}, {Qt::RightDockWidgetArea, "right"},
        {Qt::TopDockWidgetArea, "top"}, {Qt::BottomDockWidgetArea, "bottom"}};
    for (const auto& a : all)
        if (areas & a.first) names << QString::fromLatin1(a.second);
    return names;
}

}  // namespace

QJsonObject sceneReport(const PluginLoader* plugin) {
    auto* kernel = mudbox::Kernel();
    mudbox::Interface* iface = kernel->Interface();
    QJsonObject report;

    // Without a loader, or with one that holds no plug-in, the "plugin" key is still written, as
    // null.
    if (plugin && plugin->plugin()) {
        const mudbox::Plugin* p = plugin->plugin();
        report[QStringLiteral("plugin")] = QJsonObject{
            {QStringLiteral("path"), plugin->path()}, {QStringLiteral("name"), p->Name()},
            {QStringLiteral("description"), p->Description()}, {QStringLiteral("author"), p->Author()},
            {QStringLiteral("url"), p->URL()}, {QStringLiteral("buildStamp"), p->BuildStamp()}};
    } else {
        report[QStringLiteral("plugin")] = QJsonValue(QJsonValue::Null);
    }

    QJsonArray items;
    for (const mudbox::Interface::MenuItem& item : iface->MenuItems())
        items << QJsonObject{{QStringLiteral("menu"), item.menu}, {QStringLiteral("subMenu"), item.subMenu},
                             {QStringLiteral("label"), item.label}, {QStringLiteral("order"), item.order}};
    report[QStringLiteral("menuItems")] = items;

    QJsonArray messages;
    for (const mudbox::Interface::Message& m : iface->MessageLog())
        messages << QJsonObject{{QStringLiteral("type"), m.type}, {QStringLiteral("title"), m.title},
                                {QStringLiteral("text"), m.text}};
    report[QStringLiteral("messages")] = messages;

    mudbox::Scene* s = kernel->Scene();
    QJsonArray objects;
    for (unsigned int i = 0; i < s->GeometryCount(); ++i) {
        const mudbox::Geometry* g = s->Geometry(i);
        const mudbox::Transformation* t = g->Transformation();
        bool selected = false;
        // Selection is found by scanning the whole selected list for this geometry. The |= keeps
        // the flag true once a match is seen.
        for (unsigned int k = 0; k < s->SelectedGeometryCount(); ++k) selected |= s->SelectedGeometry(k) == g;
        QJsonObject o{{QStringLiteral("name"), g->Name()},
                      {QStringLiteral("id"), g->ID()},
                      {QStringLiteral("visible"), g->IsVisible()},
                      {QStringLiteral("locked"), g->IsLocked()},
                      {QStringLiteral("active"), s->ActiveGeometry() == g},
                      {QStringLiteral("selected"), selected},
                      {QStringLiteral("position"), toJson(t->Position())},
                      {QStringLiteral("rotation"), toJson(t->Rotation())},
                      {QStringLiteral("scale"), toJson(t->Scale())},
                      {QStringLiteral("pivot"), toJson(t->Pivot())}};
        // The mesh figures come from the active subdivision level. A geometry without one gets a
        // null face type, zero counts, closed false and null bounds, and gets no "selectedFaces"
        // key at all.
        if (const mudbox::SubdivisionLevel* mesh = g->ActiveLevel()) {
            o[QStringLiteral("faceType")] = faceTypeName(*mesh);
            // QJsonValue takes int, qint64 or double, so the unsigned counts are cast to int.
            o[QStringLiteral("vertices")] = static_cast<int>(mesh->VertexCount());
            o[QStringLiteral("faces")] = static_cast<int>(mesh->FaceCount());
            o[QStringLiteral("selectedFaces")] = static_cast<int>(mesh->SelectedFaceCount());
            o[QStringLiteral("closed")] = isClosed(*mesh);
            const mudbox::AxisAlignedBoundingBox box = g->WorldBoundingBox();
            o[QStringLiteral("bounds")] = QJsonObject{{QStringLiteral("min"), toJson(box.m_vStart)},
                                                      {QStringLiteral("max"), toJson(box.m_vEnd)}};
        } else {
            o[QStringLiteral("faceType")] = QJsonValue(QJsonValue::Null);
            o[QStringLiteral("vertices")] = 0;
            o[QStringLiteral("faces")] = 0;
            o[QStringLiteral("closed")] = false;
            o[QStringLiteral("bounds")] = QJsonValue(QJsonValue::Null);
        }
        objects << o;
    }
    report[QStringLiteral("objects")] = objects;

    QJsonArray curves;
    for (unsigned int i = 0; i < s->CurveCount(); ++i) {
        const mudbox::MudboxCurve* c = s->Curve(i);
        bool selected = false;
        for (unsigned int k = 0; k < s->SelectedCurveCount(); ++k) selected |= s->SelectedCurve(k) == c;
        // Curve type 0 is reported as "mesh" and any other value as "view". This is the same
        // numbering the curve step passes to CreateCurve.
        curves << QJsonObject{{QStringLiteral("name"), c->Name()},
                              {QStringLiteral("type"), c->CurveType() == 0 ? QStringLiteral("mesh") : QStringLiteral("view")},
                              {QStringLiteral("points"), static_cast<int>(c->PointCount())},
                              {QStringLiteral("closed"), c->IsClosed()},
                              {QStringLiteral("selected"), selected}};
    }
    report[QStringLiteral("curves")] = curves;

    QJsonArray windows;
    for (QWidget* w : pluginWindows(false)) {
        QJsonObject o{{QStringLiteral("title"), w->windowTitle()},
                      {QStringLiteral("class"), QString::fromLatin1(w->metaObject()->className())},
                      {QStringLiteral("objectName"), w->objectName()},
                      {QStringLiteral("size"), toJson(w->size())},
                      {QStringLiteral("minimumSize"), toJson(w->minimumSize())},
                      {QStringLiteral("visible"), w->isVisible()}};
        // Only dock widgets have a floating state and allowed areas. Other windows get null and an
        // empty list, so every window entry carries the same keys.
        if (auto* dock = qobject_cast<QDockWidget*>(w)) {
            o[QStringLiteral("floating")] = dock->isFloating();
            o[QStringLiteral("dockAreas")] = dockAreaNames(dock->allowedAreas());
        } else {
            o[QStringLiteral("floating")] = QJsonValue(QJsonValue::Null);
            o[QStringLiteral("dockAreas")] = QJsonArray();
        }
        windows << o;
    }
    report[QStringLiteral("windows")] = windows;

    // These are the kernel's history counts, not the main window's, which the undo step may use
    // instead.
    report[QStringLiteral("undo")] = kernel->UndoCount();
    report[QStringLiteral("redo")] = kernel->RedoCount();
    return report;
}

}  // namespace hostapp
