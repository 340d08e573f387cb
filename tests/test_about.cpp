// The About window: opened from the menu, only hidden on close, its texts and its links.
#include "host_fixture.h"

#include "about.h"
#include "quorvex.h"
#include "ui_AboutForm.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include <vector>

// Receives what the desktop's URL handler would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Each URL the handler passes in, in order; the click check clears it before every click, so
    // afterwards it holds exactly what that one click opened.
    QList<QUrl> opened;
public slots:
    // QDesktopServices::setUrlHandler calls its handler by method name with a QUrl, so this must
    // stay a slot; the name "open" given there has to match it.
    void open(const QUrl& url) { opened << url; }
};

namespace {

// Each check starts from a prepared host, then runs the plugin's initializer, the function that
// __myplugin.InitializerFunction() returns, which is called at once.
class AboutTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        __myplugin.InitializerFunction()();
    }
    // Goes through the host's menu as a user would, then reads the static About::sAbout. Calling
    // it again while the window exists hands back the same object, which the close check depends
    // on.
    About* openAbout() {
        kernel()->Interface()->TriggerMenuItem(QStringLiteral("Quorvex"), QStringLiteral("About"));
        return About::sAbout;
    }
};

// Moves the mouse over the label until it rests on the link to url; the point, or (-1, -1).
QPoint findLink(QLabel* label, const QString& url) {
    QString hovered;
    // The lambda writes to the local hovered, so the connection is dropped before returning; a
    // later linkHovered would otherwise write to a variable that no longer exists.
    const QMetaObject::Connection c =
        QObject::connect(label, &QLabel::linkHovered, label, [&](const QString& link) { hovered = link; });
    QPoint found(-1, -1);
    // Probes a grid every 3 pixels from (1, 1): a 30×10 label is tried at x = 1, 4, … 28 and y =
    // 1, 4, 7. The outer loop stops once found.x() turns non-negative, and the inner break ends
    // the row.
    for (int y = 1; y < label->height() && found.x() < 0; y += 3) {
        for (int x = 1; x < label->width(); x += 3) {
            // sendEvent delivers synchronously, so any linkHovered has already updated hovered
            // before the comparison below.
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(label, &move);
            if (hovered == url) {
                found = QPoint(x, y);
                break;
            }
        }
    }
    QObject::disconnect(c);
    return found;
}

// The minimum size equals the opening size, so resize(200, 100) is clamped back up to 430×450.
TEST_F(AboutTest, OpensAt430By450AndCannotBeMadeSmaller) {
    About* about = openAbout();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->objectName(), QStringLiteral("AboutForm"));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Quorvex"));
    EXPECT_EQ(about->size(), QSize(430, 450));
    EXPECT_EQ(about->minimumSize(), QSize(430, 450));
    about->resize(200, 100);
    EXPECT_EQ(about->size(), QSize(430, 450));
}

// A QPointer turns null if its widget is deleted, so it shows whether closing destroyed the window
// or only hid it.
TEST_F(AboutTest, ClosingHidesTheOneWindowAndTheNextChoiceShowsItAgain) {
    QPointer<About> about = openAbout();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->parentWidget(), kernel()->Interface()->MainWindow());
    EXPECT_TRUE(about->windowFlags().testFlag(Qt::Window));
    EXPECT_TRUE(about->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(about->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(openAbout(), about);

    EXPECT_TRUE(about->close());
    // Runs any pending deleteLater now; without it, a deletion scheduled by close() would not have
    // happened yet and the ASSERT_TRUE below would pass regardless.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(about);
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(openAbout(), about);
    EXPECT_TRUE(about->isVisible());
}

// Generated setupUi only names the widget when its objectName is empty, so a name set beforehand
// survives; the title is set either way.
TEST_F(AboutTest, FormKeepsAnObjectNameGivenBefore) {
    QWidget named;
    named.setObjectName(QStringLiteral("aboutPage"));
    Ui_AboutForm ui;
    ui.setupUi(&named);
    EXPECT_EQ(named.objectName(), QStringLiteral("aboutPage"));
    EXPECT_EQ(named.windowTitle(), QStringLiteral("About Quorvex"));
}

TEST_F(AboutTest, FormStacksItsLabelsAboveTheWhiteScrollingDescription) {
    About* about = openAbout();
    Ui_AboutForm* ui = about->ui;
    ASSERT_EQ(about->layout(), ui->verticalLayout);
    // Seven items: four labels, the header spacer, the scroll area and the bottom spacer, checked
    // one by one below.
    ASSERT_EQ(ui->verticalLayout->count(), 7);
    EXPECT_EQ(ui->verticalLayout->itemAt(0)->widget(), ui->lbl_header);
    EXPECT_EQ(ui->verticalLayout->itemAt(1)->widget(), ui->lbl_version);
    EXPECT_EQ(ui->verticalLayout->itemAt(2)->widget(), ui->lbl_quorvex_link);
    EXPECT_EQ(ui->verticalLayout->itemAt(3)->widget(), ui->lbl_copyright);
    EXPECT_EQ(ui->verticalLayout->itemAt(4)->spacerItem(), ui->spacer_header);
    EXPECT_EQ(ui->verticalLayout->itemAt(5)->widget(), ui->scroll_description);
    EXPECT_EQ(ui->verticalLayout->itemAt(6)->spacerItem(), ui->spacer_bottom);
    EXPECT_EQ(ui->spacer_header->sizeHint(), QSize(20, 15));
    EXPECT_EQ(ui->spacer_header->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(ui->spacer_header->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(ui->spacer_bottom->sizeHint(), QSize(20, 0));
    EXPECT_EQ(ui->spacer_bottom->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);

    for (QLabel* label : {ui->lbl_header, ui->lbl_version, ui->lbl_quorvex_link, ui->lbl_copyright}) {
        EXPECT_EQ(label->alignment(), Qt::AlignCenter) << label->objectName().toStdString();
        EXPECT_EQ(label->textFormat(), Qt::AutoText);
        // Each line is shown whole.
        EXPECT_LE(label->sizeHint().width(), ui->verticalLayout->contentsRect().width())
            << label->objectName().toStdString();
    }
    EXPECT_EQ(ui->lbl_header->text(), QStringLiteral("<h2>Quorvex</h2>"));
    EXPECT_EQ(ui->lbl_version->text(), QStringLiteral("Version: 2026"));
    // With AutoText, text that mightBeRichText rejects is shown as plain text; the description
    // below must pass that check so its HTML and links are rendered.
    EXPECT_FALSE(Qt::mightBeRichText(ui->lbl_version->text()));
    EXPECT_FALSE(Qt::mightBeRichText(ui->lbl_copyright->text()));
    EXPECT_TRUE(ui->lbl_copyright->text().startsWith(QStringLiteral("Copyright")));

    QScrollArea* scroll = ui->scroll_description;
    EXPECT_TRUE(scroll->autoFillBackground());
    EXPECT_EQ(scroll->styleSheet(), QStringLiteral("background-color: rgb(255, 255, 255);\ncolor: rgb(0, 0, 0);"));
    EXPECT_TRUE(scroll->widgetResizable());
    EXPECT_EQ(scroll->widget(), ui->scroll_description_contents);
    EXPECT_EQ(ui->lbl_description->parentWidget(), ui->scroll_description_contents);
    EXPECT_EQ(ui->vlay_scroll_description_contents->itemAt(0)->widget(), ui->lbl_description);
    EXPECT_EQ(ui->lbl_description->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    EXPECT_TRUE(ui->lbl_description->wordWrap());
    EXPECT_EQ(ui->lbl_description->textFormat(), Qt::AutoText);
    EXPECT_TRUE(Qt::mightBeRichText(ui->lbl_description->text()));
    // The description is longer than the window: it scrolls inside its area.
    QCoreApplication::processEvents();
    // Layout requests are handled as posted events, so the processEvents above lets the scroll
    // area size its contents before the scroll bar range is read.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

TEST_F(AboutTest, DescriptionGivesTheNoticeAndCreditsOpenVdb) {
    const QString html = openAbout()->ui->lbl_description->text();
    const QStringList inOrder = {QStringLiteral("<h3>License Notice</h3>"),
                                 QStringLiteral("<h3>3rd Party Software Credits and Attributions</h3>"),
                                 QStringLiteral("<b>DoviDuvi</b>"), QStringLiteral("<b>VuviVodu</b>"),
                                 QStringLiteral("<b>ZuvaRoz</b>"), QStringLiteral("<b>OpenVDB</b>"),
                                 QStringLiteral("DreamWorks Animation"), QStringLiteral("Academy Software Foundation"),
                                 QStringLiteral("href=\"https://www.openvdb.org\""),
                                 QStringLiteral("href=\"https://github.com/AcademySoftwareFoundation/openvdb\"")};
    // Each part is searched for from the end of the previous match, which enforces the order. For
    // example, a part of 16 characters found at 100 moves the next search to 116. A missing part
    // leaves at unchanged, so the parts after it are still checked.
    int at = 0;
    for (const QString& part : inOrder) {
        const int found = html.indexOf(part, at);
        EXPECT_GE(found, 0) << part.toStdString();
        if (found >= 0) at = found + part.size();
    }
    // It ends with the two links.
    EXPECT_TRUE(html.mid(at).remove(QRegularExpression(QStringLiteral("<[^>]*>"))).trimmed().endsWith(
        QStringLiteral("https://github.com/AcademySoftwareFoundation/openvdb")));
}

TEST_F(AboutTest, ClickingALinkOpensItWithTheDesktopsUrlHandler) {
    About* about = openAbout();
    Ui_AboutForm* ui = about->ui;
    UrlCatcher catcher;
    // The handler is global to the application: every https URL the labels open goes to
    // catcher.open instead of a browser until it is unset at the end.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");

    const struct {
        QLabel* label;
        QString url;
    } links[] = {{ui->lbl_quorvex_link, __myplugin.URL()},
                 {ui->lbl_description, QStringLiteral("https://www.openvdb.org")},
                 {ui->lbl_description, QStringLiteral("https://github.com/AcademySoftwareFoundation/openvdb")}};
    // The product's link shows its own address.
    EXPECT_TRUE(ui->lbl_quorvex_link->text().contains(QStringLiteral(">%1</span>").arg(__myplugin.URL())));
    for (const auto& link : links) {
        // With openExternalLinks set, a QLabel passes a clicked link to QDesktopServices::openUrl,
        // which is what routes it to the catcher.
        EXPECT_TRUE(link.label->openExternalLinks());
        const QPoint at = findLink(link.label, link.url);
        // Without a hover point there is nowhere to click, so this link's check stops here.
        ASSERT_GE(at.x(), 0) << link.url.toStdString();
        catcher.opened.clear();
        QTest::mouseClick(link.label, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(link.url)});
    }
    // Elsewhere a click opens nothing.
    catcher.opened.clear();
    // Clicks at the centre of labels that hold no link.
    QTest::mouseClick(ui->lbl_version, Qt::LeftButton);
    QTest::mouseClick(ui->lbl_header, Qt::LeftButton);
    EXPECT_TRUE(catcher.opened.isEmpty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

}  // namespace

#include "test_about.moc"
