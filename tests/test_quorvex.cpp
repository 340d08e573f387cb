// The plug-in's entry: the record the host finds, the menu its initialiser adds, and the
// operation classes registered while the library is loaded.
#include "host_fixture.h"
#include "pluginloader.h"
#include "quorvex.h"

#include <QRegularExpression>
#include <QWidget>

namespace {

// Expected menu labels in menu order. Index i is both the label and the `order` value of the i-th
// item, so reordering this array changes what two tests expect.
const char* const kLabels[] = {"RaziVadov", "Mesh Extract", "Curve Sweep", "Object Align", "About"};
// Operation classes expected in the class registry once the library is loaded. Each name is looked
// up on its own, so the order of this array does not matter.
const char* const kOperationClasses[] = {"AlignedGeo", "DynaGeo", "ExtractedGeo", "SweepGeo"};

class PluginTest : public HostTest {};

TEST_F(PluginTest, RecordNamesThePluginAndItsBuild) {
    EXPECT_EQ(__myplugin.Name(), QStringLiteral("Quorvex"));
    EXPECT_EQ(__myplugin.Description(), QStringLiteral("Quorvex Suite"));
    EXPECT_FALSE(__myplugin.Author().isEmpty());
    EXPECT_TRUE(__myplugin.URL().startsWith(QStringLiteral("https://")));
    // The build stamp must be a capitalised three-letter month, a day padded with a space to two
    // characters, a four-digit year and an hh:mm:ss time. On failure the actual stamp is printed.
    const QRegularExpression stamp(QStringLiteral("^[A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    EXPECT_TRUE(stamp.match(__myplugin.BuildStamp()).hasMatch()) << __myplugin.BuildStamp().toStdString();
    EXPECT_NE(__myplugin.InitializerFunction(), nullptr);
}

// The library is loaded but its initialiser has not run here. The empty menu and empty scene show
// that registering the classes adds no menu items and no geometry.
TEST_F(PluginTest, LoadingRegistersTheOperationClassesAndAddsNoMenu) {
    for (const char* name : kOperationClasses) {
        const mudbox::ClassDesc* cls = mudbox::ClassDesc::Find(QString::fromLatin1(name));
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_TRUE(cls->IsDerivedFrom(mudbox::Operation::StaticClass())) << name;
    }
    EXPECT_TRUE(kernel()->Interface()->MenuItems().isEmpty());
    EXPECT_EQ(scene()->GeometryCount(), 0u);
}

TEST_F(PluginTest, InitialiserAddsTheFiveItemsOfTheQuorvexMenuInOrder) {
    // The initialiser is called directly, not through the loader, so the menu holds exactly the
    // items that one call adds.
    __myplugin.InitializerFunction()();
    const QList<mudbox::Interface::MenuItem> items = kernel()->Interface()->MenuItems();
    ASSERT_EQ(items.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const mudbox::Interface::MenuItem& item = items[i];
        EXPECT_EQ(item.menu, QStringLiteral("Quorvex"));
        EXPECT_TRUE(item.subMenu.isNull());
        EXPECT_EQ(item.label, QString::fromLatin1(kLabels[i]));
        EXPECT_NE(item.callback, nullptr);
        // `helpID` must be an empty but non-null QString. A default-constructed QString would pass
        // this line and fail the next one.
        EXPECT_TRUE(item.helpID.isEmpty());
        EXPECT_FALSE(item.helpID.isNull());
        EXPECT_EQ(item.order, i);
        EXPECT_FALSE(item.checkable);
        EXPECT_EQ(item.flags, 0);
    }
    // Nothing else: no window is built and the scene is not touched.
    EXPECT_TRUE(kernel()->Interface()->MainWindow()->findChildren<QWidget*>().isEmpty());
    // An empty message log shows that the initialiser reports nothing to the user.
    EXPECT_TRUE(kernel()->Interface()->MessageLog().isEmpty());
}

TEST_F(PluginTest, HostLoadsTheLibraryThroughItsRecord) {
    hostapp::PluginLoader loader;
    // If the load fails, the loader's error string is printed with the failure.
    ASSERT_TRUE(loader.load(hostapp::PluginLoader::defaultPath())) << loader.errorString().toStdString();
    // The loader must return the very record defined in this library, compared by address and not
    // by contents.
    EXPECT_EQ(loader.plugin(), &__myplugin);
    QStringList labels;
    // Loading through the loader also runs the initialiser, so the whole label list is compared in
    // order. A duplicate or a missing item fails here.
    for (const auto& item : kernel()->Interface()->MenuItems()) labels << item.label;
    EXPECT_EQ(labels, (QStringList{kLabels[0], kLabels[1], kLabels[2], kLabels[3], kLabels[4]}));
    // `contains` is used, so other registered names are allowed next to the four operation
    // classes.
    const QStringList registered = mudbox::ClassDesc::RegisteredNames();
    for (const char* name : kOperationClasses) EXPECT_TRUE(registered.contains(QString::fromLatin1(name))) << name;
}

}  // namespace
