#pragma once

#include "filestamp.h"
#include "inputcontrol.h"
#include "singletable.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class NestTable;
class PackControl;
class QFile;
class QTextStream;
class XmlTokens;
class QXmlStreamReader;
class QXmlStreamWriter;

// The data of one package: a top-level table per form table of its structure,
// the native file it came from, aggregated status, and the dictionary tables.
class PackHolder : public QObject
{
    Q_OBJECT
public:

    PackHolder(PackControl* pack, QObject* parent);

    NestTable* realChild(int i) const;
    NestTable* realChild(const QString& name) const;

    void getIndexesByInputType(
        QList<MyIndex>& list, InputControl::InputType type, bool withNull, bool includeDictionaries) const;
    bool hasNotRegeneratedGuids() const;
    NestTable* findIf(bool (*pred)(NestTable*)) const;
    void findIf(QList<NestTable*>& list, bool (*pred)(NestTable*)) const;

    void setModified(bool value);
    void setEmpty(bool value);
    void setValid(bool value);
    void setEmptyRowsValid(bool value);
    void setNotModified();

    bool loadTableFromText(NestTable* table, QTextStream& stream, bool loading);
    bool saveTableToText(NestTable* table, QTextStream& stream, bool userForm);

    bool loadTableFromXml(NestTable* table, QXmlStreamReader& reader, bool loading, int row);
    bool saveTableToXml(NestTable* table, QXmlStreamWriter& writer, bool userForm);
    int findRowForUpdate(NestTable* table, const QString& key);

    static bool isDictionary(const SingleTable* table);
    // The file was written by someone else since this document last read or wrote it.
    bool changedOnDisk() const;

    PackControl* packControl;
    bool modified = false;
    bool empty = true;
    bool valid = true;
    bool emptyRowsValid = true;
    QString fileName;
    QString fileDir;
    // What the file held when this document last read or wrote it.
    FileStamp fileStamp;
    QVector<NestTable*> tables;

public slots:
    void clear();
    bool load(QString fileName);
    bool save(QString fileName);
    bool save() { return save(QString()); }
    bool import(QString importData, NestTable* curTable, int curRow);
    bool import(QString importData, NestTable* curTable) { return import(importData, curTable, -1); }
    void bindForeignTables();
    bool loadRefTables();
    void revalidateFileRefs();
    void regenerateGuids();

signals:
    void modifiedStatusChanged(bool modified);
    void emptyStatusChanged(bool empty);
    void validStatusChanged(bool valid);
    void emptyRowsValidStatusChanged(bool valid);
    void packHolderStatusChanged();
    void allGuidsRegenerated();
    // Now and then while a large file loads: the window may paint meanwhile.
    void stillLoading();

private slots:
    void procChildModifiedChanged(bool modified);
    void procChildEmptyChanged(bool empty);
    void procChildValidChanged(bool valid);
    void procChildEmptyRowsValidChanged(bool valid);

private:
    void procTableGuidsRegenerated();
    bool loadRefTable(NestTable* table, const QString& folder);
    bool allDataTables(bool SingleTable::*flag) const;
    // Reads the open file's tables; false when the file could not be read to its end.
    // *read tells whether its XML held together, *hash is the digest of its bytes.
    bool readFileTables(QFile& file, bool* read, QByteArray* hash);
    // False when the tokens end in a fault; the status lines the reading has for the
    // user go to lines.
    bool readTables(XmlTokens& tokens, QStringList* lines);
    void changeFlag(bool& flag, bool value, void (PackHolder::*signal)(bool));
    void refreshLookups(NestTable* table);
};
