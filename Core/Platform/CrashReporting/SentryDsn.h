// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

/// The address and key of a Sentry project: scheme://public[:secret]@host[:port][/path]/project.
class SentryDsn
{
public:
    /// The DSN in \a text, or none when it is not one.
    static std::optional<SentryDsn> parse(const QString &text);

    QString toString() const { return m_text; }
    QString publicKey() const { return m_publicKey; }
    QString projectId() const { return m_projectId; }

    /// Where envelopes are posted: scheme://host[:port][/path]/api/project/envelope/.
    QUrl envelopeUrl() const;

    /// The value of the X-Sentry-Auth header for a client named \a client ("name/version").
    QByteArray authHeader(const QString &client) const;

private:
    SentryDsn() = default;

    QString m_text;
    QString m_publicKey;
    QString m_secretKey;
    QString m_projectId;
    QUrl m_envelopeUrl;
};
