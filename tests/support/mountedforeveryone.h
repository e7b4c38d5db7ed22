#pragma once

#include "hangceiling.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// A real exFAT disk mounted for everyone, as a stick is: the owner nobody, umask 0, so every
// file there shows another owner and mode 777 whoever made it. Made from a small image on a
// loop device, through the kernel's exFAT driver or else the FUSE one (exfat-fuse), and gone
// with the object. It takes root, mkfs.exfat (exfatprogs) and either driver.
class MountedForEveryone
{
public:
    MountedForEveryone()
    {
        if (::geteuid() != 0) {
            m_cannot = QStringLiteral("mounting a disk takes root");
            return;
        }
        const bool kernel = QString::fromLatin1(readAll("/proc/filesystems")).contains(QLatin1String("\texfat"));
        const QString fuse = QStandardPaths::findExecutable(QStringLiteral("mount.exfat-fuse"), { "/usr/sbin", "/sbin" });
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.exfat"), { "/usr/sbin", "/sbin" });
        if (mkfs.isEmpty() || (!kernel && fuse.isEmpty())) {
            m_cannot = QStringLiteral("no exFAT tools here (exfatprogs, exfat-fuse)");
            return;
        }
        const QString image = m_files.filePath(QStringLiteral("disk.img"));
        QFile file(image);
        if (!m_files.isValid() || !file.open(QIODevice::WriteOnly) || !file.resize(16 << 20)) {
            m_cannot = QStringLiteral("no room for the disk's image");
            return;
        }
        file.close();
        QString output;
        if (!run(mkfs, { image }) || !run(QStringLiteral("losetup"), { "-f", "--show", image }, &output)) {
            m_cannot = QStringLiteral("the disk's image could not be made or attached");
            return;
        }
        m_device = output.trimmed();
        m_path = m_files.filePath(QStringLiteral("disk"));
        QDir().mkpath(m_path);
        const QString options = QStringLiteral("uid=65534,gid=65534,umask=0");
        m_mounted = kernel ? run(QStringLiteral("mount"), { "-t", "exfat", "-o", options, m_device, m_path })
                           : run(fuse, { "-o", options, m_device, m_path });
        if (!m_mounted)
            m_cannot = QStringLiteral("the disk could not be mounted");
    }
    ~MountedForEveryone()
    {
        if (m_mounted)
            run(QStringLiteral("umount"), { m_path });
        if (!m_device.isEmpty())
            run(QStringLiteral("losetup"), { "-d", m_device });
    }
    MountedForEveryone(const MountedForEveryone&) = delete;
    MountedForEveryone& operator=(const MountedForEveryone&) = delete;

    // Why the disk is not there; empty when it is mounted at path().
    QString cannot() const { return m_cannot; }
    QString path() const { return m_path; }

private:
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The FUSE driver stays behind as a daemon: its output goes nowhere, so that nothing waits on it.
    static bool run(const QString& program, const QStringList& arguments, QString* output = nullptr)
    {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        if (!output)
            process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
        if (!process.waitForFinished(hangCeilingMs) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0)
            return false;
        if (output)
            *output = QString::fromLocal8Bit(process.readAllStandardOutput());
        return true;
    }

    QTemporaryDir m_files;
    QString m_device;
    QString m_path;
    QString m_cannot;
    bool m_mounted = false;
};
