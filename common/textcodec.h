/*
 * textcodec.h - single-byte texts of the system to and from QString.
 *
 * The engine's texts, Qv strings and the texts of segment records (display
 * names, row captions) are single-byte text, not UTF-8, and must never go
 * through tr(), which decodes UTF-8.  Two codecs serve them:
 *
 *   - the process-wide codec (toText/toBytes): Windows-1251 until
 *     setCodecName replaces it for the whole process (the IDE's CharSet
 *     setting does); a name that names no codec gives Latin-1, so every
 *     byte still decodes to one character.  The console decodes what the
 *     IDE's programs print with this same codec.
 *   - recordText: segment records are written in Windows-1251 whatever the
 *     process-wide codec is.
 *
 * The process-wide choice must be one for the whole process although this
 * helper is a static library linked into the host, every segment and the
 * IDE, each with a copy of its own.  It is therefore kept in Qt's codec
 * registry, which lives once in the Qt library: a codec named
 * "x-qv-process" that passes every conversion on to the chosen codec.  The
 * first module that converts registers it (on the GUI thread, at start);
 * every module finds it by name.  The chosen codec is an atomic pointer in
 * it, so the interpreter's thread may convert while the GUI thread
 * replaces it.
 */
#ifndef QV_TEXTCODEC_H
#define QV_TEXTCODEC_H

#include <QByteArray>
#include <QString>

namespace qvcodec {

/* Bytes to text through the process-wide codec; a null pointer gives "". */
QString toText(const char *bytes);
QString toText(const QByteArray &bytes);

/* Text to bytes through the process-wide codec; characters the codec
 * cannot encode become its replacement byte. */
QByteArray toBytes(const QString &text);

/* Replaces the process-wide codec by the one named.  Returns false when
 * the name names no codec; the codec is then Latin-1. */
bool setCodecName(const QByteArray &name);

/* The name of the process-wide codec, as Qt spells it. */
QByteArray codecName();

/* A segment record's text (Windows-1251); a null pointer gives "". */
QString recordText(const char *bytes);

/* Engine text that may name the file the engine was handed: every run of
 * bytes equal to fileName (the path as QFile::encodeName gave it to the
 * engine) decodes as a file name (QFile::decodeName), so the path shows as
 * the user wrote it; the rest decodes through the process-wide codec.  An
 * empty fileName gives toText(text); a null pointer gives "". */
QString engineText(const char *text, const QByteArray &fileName);

} // namespace qvcodec

#endif
