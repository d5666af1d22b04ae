#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "ShellTestSupport.h"
#include "shell/UiCallQueue.h"

class UiCallQueueTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void workerRequestsRunOnTheUiThreadInOrderWhileTheSenderWaits() {
    UiCallQueue queue;
    std::vector<int> ran;
    std::vector<bool> onUi;
    std::atomic<int> sent{0};
    std::thread worker([&] {
      for (int i = 0; i < 50; ++i) {
        queue.call([&, i] {
          ran.push_back(i);
          onUi.push_back(QThread::currentThread() == qApp->thread());
          // The sender is still inside call: it has not sent the next one.
          QCOMPARE(sent.load(), i);
        });
        sent = i + 1;
      }
    });
    QTRY_VERIFY_WITH_TIMEOUT(sent.load() == 50, shelltest::kHangMs);
    worker.join();
    QCOMPARE(ran.size(), 50u);
    for (int i = 0; i < 50; ++i) QCOMPARE(ran[static_cast<std::size_t>(i)], i);
    for (bool b : onUi) QVERIFY(b);
  }

  void theUiThreadCanJoinAWorkerThatWaitsForIt() {
    UiCallQueue queue;
    std::vector<QString> ran;
    UiCallQueue::Answer heldOpen;
    bool answer = true;
    // The worker asks a question nobody answers, then sends one more line.
    std::thread worker([&] {
      answer = queue.ask([&](UiCallQueue::Answer done) { heldOpen = done; }, false);
      queue.call([&] { ran.push_back(QStringLiteral("after")); });
    });
    QTRY_VERIFY_WITH_TIMEOUT(static_cast<bool>(heldOpen), shelltest::kHangMs);
    // Joining here without the queue's help would never end.
    queue.whileWaitingForWorkers([&] { worker.join(); });
    QCOMPARE(answer, false);  // released before an answer: the fallback
    QCOMPARE(ran, std::vector<QString>{QStringLiteral("after")});
    heldOpen(true);  // the box closed late changes nothing any more
  }

  void requestsQueuedBeforeAWaitRunBeforeIt() {
    UiCallQueue queue;
    std::vector<QString> ran;
    std::atomic<bool> queued{false};
    std::thread worker([&] {
      queued = true;
      queue.call([&] { ran.push_back(QStringLiteral("worker")); });
    });
    // Give the request time to be queued without running the event loop.
    while (queue.pending() == 0) QThread::yieldCurrentThread();
    queue.whileWaitingForWorkers([&] {
      ran.push_back(QStringLiteral("ui"));
      worker.join();
    });
    QCOMPARE(ran, (std::vector<QString>{QStringLiteral("worker"), QStringLiteral("ui")}));
  }
};

QTEST_MAIN(UiCallQueueTest)
#include "UiCallQueueTest.moc"
