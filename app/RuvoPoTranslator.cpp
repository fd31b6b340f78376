/*
 * Reads a gettext PO catalogue through libgettextpo into two maps of translations, one keyed by
 * source text and one by the lower-cased file names of the entries' references. Load runs the C
 * reader under setjmp so that a fatal report jumps back to it, and any error, fatal or not,
 * rejects the whole file. Lookup tries the reference key before the text, while TRuvoPoTranslator
 * answers Qt by text only.
 */
#include "app/RuvoPoTranslator.h"

#include <QFileInfo>

#include <gettext-po.h>

#include <csetjmp>
#include <cstdio>

namespace {

// libgettextpo reports through C callbacks, and a fatal report must not return to it: the reader
// jumps back to the caller. Nothing with a destructor lives between setjmp and the callbacks.
struct ReadState
{
    std::jmp_buf fatal;
    po_file_t file = nullptr; // in memory, not in a register that the jump could clobber
    int errors = 0;
    char firstError[512] = {};
};
// The callbacks get no user pointer, so they reach the state through this; it is set only while
// po_file_read runs.
thread_local ReadState* s_state = nullptr;

void noteError(int severity, const char* filename, size_t lineno, const char* text)
{
    if (severity == PO_SEVERITY_WARNING)
        return;
    // Only the first error is kept as text; later ones are just counted. A line number of
    // size_t(-1) is written as 0.
    if (s_state->errors++ == 0)
        std::snprintf(s_state->firstError, sizeof(s_state->firstError), "%s:%zu: %s", filename ? filename : "",
                      lineno == size_t(-1) ? size_t(0) : lineno, text ? text : "");
    if (severity == PO_SEVERITY_FATAL_ERROR)
        std::longjmp(s_state->fatal, 1);
}

void xerror(int severity, po_message_t, const char* filename, size_t lineno, size_t, int, const char* text)
{
    noteError(severity, filename, lineno, text);
}

void xerror2(int severity, po_message_t, const char* filename1, size_t lineno1, size_t, int, const char* text1,
             po_message_t, const char*, size_t, size_t, int, const char*)
{
    noteError(severity, filename1, lineno1, text1);
}

const po_xerror_handler kHandler = {xerror, xerror2};

po_file_t readCatalogue(const char* path, ReadState& state)
{
    s_state = &state;
    // setjmp gives 0 on the first pass and 1 after a fatal jump; in that case the assignment never
    // happened and file stays nullptr.
    if (setjmp(state.fatal) == 0)
        state.file = po_file_read(path, &kHandler);
    s_state = nullptr;
    // A file read despite errors is freed and treated like an unreadable one.
    if (state.file && state.errors > 0) {
        po_file_free(state.file);
        state.file = nullptr;
    }
    return state.file;
}

} // namespace

bool TRuvoPoCatalogue::Load(const QString& path)
{
    m_byText.clear();
    m_byId.clear();
    m_error.clear();
    if (!QFileInfo::exists(path)) {
        m_error = path + QLatin1String(": file not found");
        return false;
    }
    ReadState state;
    // The path in the local 8-bit file-name encoding that the C reader expects.
    const QByteArray native = QFile::encodeName(path);
    po_file_t file = readCatalogue(native.constData(), state);
    if (!file) {
        m_error = QString::fromUtf8(state.firstError);
        if (m_error.isEmpty())
            m_error = path + QLatin1String(": unreadable catalogue");
        return false;
    }
    po_message_iterator_t iterator = po_message_iterator(file, nullptr);
    while (po_message_t message = po_next_message(iterator)) {
        const char* msgid = po_message_msgid(message);
        const char* msgstr = po_message_msgstr(message);
        // Skips the header (empty msgid), untranslated entries, and fuzzy and obsolete ones.
        if (!msgid || !*msgid || !msgstr || !*msgstr || po_message_is_fuzzy(message) || po_message_is_obsolete(message))
            continue;
        const QString translation = QString::fromUtf8(msgstr);
        // An entry with a context is one use of its text among others; only its identifier finds it.
        if (!po_message_msgctxt(message))
            m_byText.insert(QString::fromUtf8(msgid), translation);
        for (int i = 0;; ++i) {
            po_filepos_t position = po_message_filepos(message, i);
            if (!position)
                break;
            // An entry with several references is found under each of them.
            m_byId.insert(QString::fromUtf8(po_filepos_file(position)).toLower(), translation);
        }
    }
    po_message_iterator_free(iterator);
    po_file_free(file);
    return true;
}

// E.g. ("mainform.rsok", "Ok"): the reference key first, the Finnish text only when that finds
// nothing.
QString TRuvoPoCatalogue::Lookup(const QString& identifier, const QString& finnish) const
{
    const QString byId = ById(identifier);
    return byId.isEmpty() ? ByText(finnish) : byId;
}

// Context and disambiguation are ignored. An empty result tells Qt there is no translation.
QString TRuvoPoTranslator::translate(const char*, const char* sourceText, const char*, int) const
{
    if (!sourceText || !*sourceText)
        return QString();
    return m_catalogue.ByText(QString::fromUtf8(sourceText));
}
