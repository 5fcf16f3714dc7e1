// The built program runs once per user: a second copy exits with code 1 at once, and the lock of a
// copy that crashed is taken over.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A copy of the program in a folder of its own without db/: it shows the database message and waits
// there, holding the lock, and never writes any settings.
struct ProgramCopy
{
    ProgramCopy()
    {
        runtime.setAutoRemove(true);
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        program = folder.path() + QStringLiteral("/lotscope");
        copied = QFile::copy(QStringLiteral(LOTSCOPE_PROGRAM), program);
    }

    QProcess* Start()
    {
        auto* process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(environment);
        process->start(program, {});
        processes.emplace_back(process);
        return process;
    }

    QString LockPath() const { return runtime.path() + QStringLiteral("/Lotscope_Search.lock"); }

    // The process ID recorded in the lock file (its first line), or 0.
    qint64 LockHolder() const
    {
        QFile lock(LockPath());
        if (!lock.open(QIODevice::ReadOnly))
            return 0;
        return lock.readLine().trimmed().toLongLong();
    }

    ~ProgramCopy()
    {
        for (auto& process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QTemporaryDir runtime;
    QTemporaryDir folder;
    QString program;
    bool copied = false;
    std::vector<std::unique_ptr<QProcess>> processes;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

  private slots:
    void secondCopyExitsWithCodeOne()
    {
        ProgramCopy copy;
        QVERIFY(copy.copied);
        QProcess* first = copy.Start();
        QVERIFY(first->waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(copy.LockHolder(), first->processId(), 10000);

        QProcess* second = copy.Start();
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 1);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(!QFile::exists(copy.folder.path() + QStringLiteral("/db/lt.ini")));
    }

    void lockOfACrashedCopyIsTakenOver()
    {
        ProgramCopy copy;
        QVERIFY(copy.copied);
        QProcess* crashed = copy.Start();
        QVERIFY(crashed->waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(copy.LockHolder(), crashed->processId(), 10000);
        crashed->kill(); // SIGKILL: the lock file stays behind
        QVERIFY(crashed->waitForFinished(5000));
        QVERIFY(QFile::exists(copy.LockPath()));

        QProcess* next = copy.Start();
        QVERIFY(next->waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(copy.LockHolder(), next->processId(), 10000);
        QCOMPARE(next->state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "TestSingleInstance.moc"
