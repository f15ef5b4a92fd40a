#include "AddCommand.h"

#include "ConsoleText.h"
#include "ExitStatus.h"

#include "probe/NewProjectRecord.h"

#include <QCoreApplication>

AddCommand::AddCommand(const QString &url, const std::optional<Checksum> &checksum,
                       Workspace &workspace)
    : m_url(url), m_checksum(checksum), m_out(stdout), m_err(stderr), m_workspace(workspace),
      m_probe(m_workspace.store(), m_workspace.settings(), Probe::Intervals{})
{
    m_probe.setSeeksDigest(!checksum);
    connect(&m_probe, &Probe::succeeded, this, &AddCommand::createProject);
    connect(&m_probe, &Probe::failed, this, &AddCommand::reportFailure);
    connect(&m_probe, &Probe::loginRequested, this, &AddCommand::reportLoginNeeded);
}

int AddCommand::exec()
{
    if (const std::optional<QString> refusal = m_workspace.open())
        return fail(*refusal);
    QMetaObject::invokeMethod(
        this, [this] { m_probe.start(m_url); }, Qt::QueuedConnection);
    return QCoreApplication::exec();
}

void AddCommand::createProject(const ProbeResult &result)
{
    const ProjectRecord record = newProjectRecord(
        result, NewProjectOptions::fromSettings(m_workspace.settings()), m_workspace.settings());
    if (!m_workspace.store().createProject(result.projectName, record, result.validators,
                                           m_checksum ? m_checksum : result.checksum,
                                           result.serverFileName, result.access)) {
        m_err << "Error: Unable to create the project " << result.projectName << " !" << Qt::endl;
        quit(ExitStatus::Failed);
        return;
    }
    m_out << result.projectName << Qt::endl;
    quit(ExitStatus::Complete);
}

void AddCommand::reportFailure(const QString &text, const QString &title)
{
    m_err << title << ": " << consoleText(text) << Qt::endl;
    quit(ExitStatus::Failed);
}

// There is nobody to type a login in: the user is told where to give it.
void AddCommand::reportLoginNeeded(const QString &text, const QString &title)
{
    m_err << title << ": " << consoleText(text) << Qt::endl
          << "Give the login in the URL (http://user:password@host/path) or in ~/.netrc "
             "(machine host login user password password), then add the URL again."
          << Qt::endl;
    quit(ExitStatus::Failed);
}

int AddCommand::fail(const QString &message)
{
    m_err << message << Qt::endl;
    return ExitStatus::Failed;
}

// Leaves the event loop once the current event is handled.
void AddCommand::quit(int exitCode)
{
    QMetaObject::invokeMethod(
        this, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}
