// quorvex-host: the stand-in host program. It loads the plug-in as the host does and either
// opens the interactive main window or runs one scenario headless.
//
//   quorvex-host [--plugin PATH] [--scenario FILE.json --out DIR [--report REPORT.json] [--window]]

#include "appearance.h"
#include "hostwindow.h"
#include "pluginloader.h"
#include "scenario.h"
#include "scenarioreport.h"

#include <mudbox/mudbox.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QJsonDocument>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Under LeakSanitizer: what the Qt platform plug-in and fontconfig keep until the process
// ends is theirs (the third-party suppressions of tests/lsan.supp, where each is explained).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\n"
           "leak:libfontconfig.so\n";
}

namespace {

// Qt's messages, less the offscreen platform's notes on window features it does not have.
QtMessageHandler g_qtHandler = nullptr;
// While the window system starts for the interactive window: a fatal message then means it
// found no display (one named by DISPLAY that cannot be reached, say).
bool g_startingWindowSystem = false;
const char* const kNoDisplay =
    "quorvex-host: the interactive window needs a display (without one, run a scenario: "
    "QT_QPA_PLATFORM=offscreen quorvex-host --scenario FILE.json --out DIR)";

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("This plugin does not support"))) return;
    if (type == QtFatalMsg && g_startingWindowSystem) {
        std::fprintf(stderr, "%s\n", kNoDisplay);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (g_qtHandler) g_qtHandler(type, context, text);
}

void printLine(FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

// Whether the window system Qt is about to use has a display: a platform chosen by name
// other than X11's and Wayland's (offscreen, vnc, ...) brings its own.
bool haveDisplay() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool x11 = platform.isEmpty() || platform.startsWith("xcb");
    const bool wayland = platform.startsWith("wayland");
    if (!x11 && !wayland) return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

const char* const kUsage =
    "usage: quorvex-host [--plugin PATH] [--scenario FILE.json --out DIR [--report REPORT.json] [--window]]\n"
    "  --plugin PATH      the plug-in library (default: libQuorvex.so beside this program)\n"
    "  --scenario FILE    run the scenario headless instead of opening the main window\n"
    "  --out DIR          where the scenario's exports and pictures go\n"
    "  --report FILE      write a JSON report of the scene after the scenario\n"
    "  --window           run the scenario in the main window (its menus, viewport, mouse, keys)\n"
    "Exit codes: 0 passed, 1 an expectation failed (or no display for the window),\n"
    "2 bad arguments, plug-in or scenario.";

struct Options {
    QString plugin, scenario, out, report;
    bool window = false;
};

// False (with a message) on an unknown or incomplete argument.
bool parseArguments(const QStringList& args, Options* options, QString* error) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--window")) {
            options->window = true;
            continue;
        }
        QString* target = nullptr;
        if (arg == QLatin1String("--plugin")) target = &options->plugin;
        else if (arg == QLatin1String("--scenario")) target = &options->scenario;
        else if (arg == QLatin1String("--out")) target = &options->out;
        else if (arg == QLatin1String("--report")) target = &options->report;
        if (!target) {
            *error = QStringLiteral("unknown argument \"%1\"").arg(arg);
            return false;
        }
        if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
            *error = QStringLiteral("%1 needs a value").arg(arg);
            return false;
        }
        *target = args[++i];
    }
    if (!options->scenario.isEmpty() && options->out.isEmpty()) {
        *error = QStringLiteral("--scenario needs --out DIR");
        return false;
    }
    if (options->scenario.isEmpty() && (!options->out.isEmpty() || !options->report.isEmpty() || options->window)) {
        *error = QStringLiteral("--out, --report and --window belong to --scenario");
        return false;
    }
    return true;
}

bool writeReport(const QString& path, const hostapp::PluginLoader& loader, QString* error) {
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QJsonDocument(hostapp::sceneReport(&loader)).toJson()) < 0) {
        *error = QStringLiteral("cannot write the report \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Windows without a parent that the plug-in may have left open; those with a parent go
// with the main window, and the kernel deletes the main window it made.
void deleteParentlessWindows() {
    QWidget* main = mudbox::Kernel()->Interface()->MainWindow();
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget() && w != main) windows << w;
    for (const QPointer<QWidget>& w : windows) delete w.data();
}

// Without a desktop session (a root shell, a server, CI) no runtime folder is named, and Qt
// then picks its own and says so on every start. The program names the folder Qt would pick
// (runtime-USER in the temporary folder, the owner's alone), so a run prints only its own
// lines. A folder someone else owns, or one open to others, is still Qt's to warn about.
void nameRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const passwd* user = getpwuid(geteuid());
    const QString name = user ? QString::fromLocal8Bit(user->pw_name) : QString::number(geteuid());
    const QByteArray folder = QFile::encodeName(QDir::tempPath() + QStringLiteral("/runtime-") + name);
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return;
    qputenv("XDG_RUNTIME_DIR", folder);
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own arguments are read before Qt sees any: Qt would take --plugin as its
    // own platform plug-in option.
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        printLine(stdout, QString::fromLatin1(kUsage));
        return 0;
    }
    Options options;
    QString error;
    if (!parseArguments(args, &options, &error)) {
        printLine(stderr, QStringLiteral("quorvex-host: %1").arg(error));
        printLine(stderr, QString::fromLatin1(kUsage));
        return 2;
    }
    // A scenario runs headless: without a chosen platform it draws off screen. The window
    // needs a display; Qt would abort without one.
    if (!options.scenario.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    if (options.scenario.isEmpty() && !haveDisplay()) {
        printLine(stderr, QString::fromLatin1(kNoDisplay));
        return 1;
    }

    nameRuntimeFolder();
    g_qtHandler = qInstallMessageHandler(messageHandler);
    int qtArgc = 1;
    g_startingWindowSystem = options.scenario.isEmpty();
    QApplication app(qtArgc, argv);
    g_startingWindowSystem = false;
    QApplication::setApplicationName(QStringLiteral("quorvex-host"));
    hostapp::applyAppearance(app);
    if (options.plugin.isEmpty()) options.plugin = hostapp::PluginLoader::defaultPath();
    // The kernel exists before the plug-in is loaded: its initialiser adds menu items.
    auto kernel = std::make_unique<class mudbox::Kernel>();
    std::unique_ptr<hostapp::HostWindow> window;
    if (options.scenario.isEmpty() || options.window) window = std::make_unique<hostapp::HostWindow>();

    hostapp::PluginLoader loader;
    int code = 0;
    if (!loader.load(options.plugin)) {
        printLine(stderr, QStringLiteral("quorvex-host: %1").arg(loader.errorString()));
        code = 2;
    } else if (options.scenario.isEmpty()) {
        window->setPluginInfo(loader.plugin());
        window->show();
        code = QApplication::exec();
    } else {
        const mudbox::Plugin* p = loader.plugin();
        printLine(stdout, QStringLiteral("Loaded %1 (%2), built %3").arg(p->Name(), p->Description(), p->BuildStamp()));
        hostapp::ScenarioRunner runner(options.out);
        if (window) {
            window->setPluginInfo(p);
            window->show();
            runner.setWindow(window.get());
        }
        code = runner.runFile(options.scenario);
        if (code == 0) printLine(stdout, QStringLiteral("Scenario %1 passed.").arg(options.scenario));
        else printLine(stderr, QStringLiteral("Scenario %1 %2: %3")
                                   .arg(options.scenario, code == 1 ? QStringLiteral("failed") : QStringLiteral("cannot run"),
                                        runner.errorString()));
        if (!options.report.isEmpty() && !writeReport(options.report, loader, &error)) {
            printLine(stderr, QStringLiteral("quorvex-host: %1").arg(error));
            if (code == 0) code = 2;
        }
    }

    // Windows first (the plug-in's close with their parents), then the kernel with the scene.
    window.reset();
    deleteParentlessWindows();
    kernel.reset();
    return code;
}
