#pragma once

#include "filechooser.h"

#include <QQueue>
#include <QStringList>
#include <QtDebug>

// Answers to the file questions the plug-in dialogs ask through their chooser hook, taken in
// turn; a question with no answer left is said in the log and cancelled, so no test ever
// waits on a real file dialog.
struct FileAnswer
{
    QString path;
    QStringList* seen = nullptr;
};

inline QQueue<FileAnswer>& fileAnswers()
{
    static QQueue<FileAnswer> answers;
    return answers;
}

inline void answerFileQuestions()
{
    fileAnswers().clear();
    openFileChooser() = [](QWidget*, const QString& caption, const QString& folder, const QString& filter) {
        if (fileAnswers().isEmpty()) {
            qWarning() << "unexpected file question" << caption;
            return QString();
        }
        const FileAnswer answer = fileAnswers().dequeue();
        if (answer.seen)
            *answer.seen = QStringList { caption, folder, filter };
        return answer.path;
    };
}

// The next file question gets `path` (empty: the user cancels); `seen` receives its caption,
// start folder and filter, when given.
inline void answerNextFileQuestion(const QString& path, QStringList* seen = nullptr)
{
    fileAnswers().enqueue({ path, seen });
}
