/*
 * Opens a plug-in library with dlopen, finds its exported record and calls the record's
 * initialiser; each failure leaves a message for errorString() and returns false.
 */
#include "pluginloader.h"

#include <mudbox/node.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace hostapp {

bool PluginLoader::load(const QString& path) {
    // The path and message are reset before any check, so path() and errorString() describe the
    // latest attempt, even one refused because a plug-in is loaded already.
    m_sPath = path;
    m_sError.clear();
    if (m_pPlugin) {
        m_sError = QStringLiteral("A plug-in is loaded already.");
        return false;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        m_sError = QStringLiteral("Cannot load the plug-in \"%1\": the file does not exist.").arg(path);
        return false;
    }
    m_pHandle = dlopen(QFile::encodeName(info.absoluteFilePath()).constData(), RTLD_NOW);
    if (!m_pHandle) {
        m_sError = QStringLiteral("Cannot load the plug-in \"%1\": %2").arg(path, QString::fromLocal8Bit(dlerror()));
        return false;
    }
    // Clears any pending dlerror state before the lookup.
    dlerror();
    void* record = dlsym(m_pHandle, "__myplugin");
    if (!record) {
        m_sError = QStringLiteral("\"%1\" is not a plug-in: it exports no plug-in record __myplugin.").arg(path);
        // A library without the record is closed again and m_pPlugin stays null, so load may be
        // called once more.
        dlclose(m_pHandle);
        m_pHandle = nullptr;
        return false;
    }
    // The symbol's address is the record itself, not a function that returns it.
    m_pPlugin = static_cast<const mudbox::Plugin*>(record);
    if (mudbox::Plugin::Initializer init = m_pPlugin->InitializerFunction()) init();
    return true;
}

QString PluginLoader::defaultPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libQuorvex.so"));
}

}  // namespace hostapp
