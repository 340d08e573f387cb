// Loading a plug-in library the way the host does: dlopen, the exported record
// `__myplugin`, its initialiser called once.
#pragma once

#include <QString>

namespace mudbox {
class Plugin;
}

namespace hostapp {

class PluginLoader {
public:
    PluginLoader() = default;
    // The library stays loaded for the rest of the process, as in the host: its windows,
    // classes and worker threads may outlive any owner the program could give it.
    ~PluginLoader() = default;
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // Loads the library at `path` (RTLD_NOW), finds `__myplugin`, reads its record and calls
    // its initialiser once. The kernel must exist. False with errorString() when the library
    // cannot be loaded or holds no plug-in record.
    bool load(const QString& path);

    bool isLoaded() const { return m_pPlugin != nullptr; }
    const mudbox::Plugin* plugin() const { return m_pPlugin; }
    const QString& path() const { return m_sPath; }
    const QString& errorString() const { return m_sError; }

    // The plug-in library beside the running program.
    static QString defaultPath();

private:
    void* m_pHandle = nullptr;
    const mudbox::Plugin* m_pPlugin = nullptr;
    QString m_sPath;
    QString m_sError;
};

}  // namespace hostapp
