/*
 * Checks the serial protocol between BaseSAMGame and a simulated controller board: handshake,
 * acknowledgement, retries, heartbeat, frame watches, damaged input and frame dumps. The Link
 * class joins the two; a test tells the simulator what to send, runs passes of the game, and
 * compares the frames the simulator received and the text the game printed. Program time moves by
 * the step of each pass, so timeouts can be hit to the millisecond while the simulator answers in
 * real time. Captured text becomes readable after Finish.
 */
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/SerialPort.h"
#include "game/BaseSAMGame.h"
#include "tests/unit/BoardFrame.h"
#include "tests/unit/SimBoardClient.h"
#include "tests/unit/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TestGame : public BaseSAMGame {
 public:
  // A switch for the test of the run loop's wait, which needs both answers from one game.
  bool ReadsAux() const override { return readsAux; }
  bool readsAux = false;
};

// Gives lower-case pairs separated by spaces, the form in which the simulator lists frames: the
// bytes FA 01 become "fa 01".
std::string Hex(const Bytes& bytes) {
  std::string out;
  // Room for a space, two digits and the terminating zero.
  char b[4];
  for (uint8_t v : bytes) {
    snprintf(b, sizeof b, out.empty() ? "%02x" : " %02x", v);
    out += b;
  }
  return out;
}

std::string FrameHex(const Bytes& payload) { return Hex(TestSupport::BoardFrame(payload)); }

// One-byte packets: a fixed start byte, the payload length, the checksum, then the command. They
// are written out, not built by the framing helper, so they also pin down the checksum.
const std::string kHandshake = "fa 01 f8 15";
const std::string kHeartbeat = "fa 01 50 19";
const std::string kAck = "fa 01 00 00";
const std::string kNack = "fa 01 58 27";

using TestSupport::Count;

// The game linked to a simulated board; its output is captured from construction on.
class Link {
 public:
  // Sets up ports and capture but does not call Init, so a test can first change the ports or add
  // watches.
  explicit Link(const std::vector<std::string>& options = {}) : sim(options) {
    Clock::Set(1000);
    game.SetBoardPorts(sim.boardPath, "/nonexistent/ttyS0");
    // The simulator has an auxiliary path only when started with that option; otherwise the game
    // gets a path that cannot be opened.
    game.SetAuxPort(sim.auxPath.empty() ? "/nonexistent/aux" : sim.auxPath);
    game.SetFrameDumpFile(dir.File("dmdframe.bin"));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  // A failed ASSERT leaves a test before Finish. The capture must still end, because googletest
  // allows one per stream at a time.
  ~Link() {
    if (capturing) Finish();
  }

  void Pass(uint32_t step = 10) {
    Clock::Advance(step);
    game.Update(Clock::Now());
  }

  // Passes until the condition holds; after each, the board has a moment to answer, so the
  // set clock moves by the passes taken, not by how fast the board is.
  bool PumpUntil(const std::function<bool()>& done, int passes = 200, uint32_t step = 10) {
    // By default 200 passes of 10 ms, so up to 2000 ms of program time. A caller that must stay
    // below the resend timeout passes a smaller step, and a step of 0 keeps the clock still.
    for (int i = 0; i < passes; ++i) {
      Pass(step);
      // Wakes as soon as the board has answered, or after 20 ms. With no port open the descriptor
      // is negative, which poll ignores, so this is then just a pause.
      pollfd p{game.Link().Fd(), POLLIN, 0};
      poll(&p, 1, 20);
      sim.Poll(1);
      if (done()) return true;
    }
    return false;
  }

  // Init, then the handshake and its reply, then the registrations, all acknowledged.
  void Connect() {
    game.Init();
    // Both conditions are needed: the acknowledgement of the handshake empties the queue, but the
    // board's handshake reply is a separate packet and may come later.
    ASSERT_TRUE(PumpUntil([&] { return game.Link().HandshakeReceived() && game.Link().SendQueue().empty(); }));
  }

  // The board stops answering anything.
  void Silence() {
    sim.Send("silent on");
    // Waits for the simulator to take the command in, so that no packet sent afterwards still gets
    // an answer.
    ASSERT_TRUE(sim.Sync());
  }

  // Waits (in real time, without passes) until the program has the bytes waiting.
  bool WaitForInput(int count) {
    // 600 rounds of 5 ms, about 3 s. The count covers bytes still in the port, so it must be taken
    // before a pass reads them.
    for (int i = 0; i < 600; ++i) {
      if (serialDataAvail(game.Link().Fd()) >= count) return true;
      // The port may be readable with part of the bytes; wait a moment without it.
      poll(nullptr, 0, 5);
    }
    return false;
  }

  // Ends the capture; out and err hold everything printed since construction.
  void Finish() {
    // Text still in the stdio buffer would otherwise miss the capture.
    fflush(stdout);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    capturing = false;
    // Failures reported while the output was captured would be lost otherwise.
    if (testing::Test::HasFailure()) fprintf(stderr, "--- captured output:\n%s%s---\n", out.c_str(), err.c_str());
  }

  // Destruction runs upwards from the last member, so the game closes its ports before the
  // simulator and the directory go away.
  TestSupport::TempDir dir;
  SimBoardClient sim;
  TestGame game;
  std::string out;
  std::string err;

 private:
  // Tells the destructor whether Finish has already ended the capture.
  bool capturing = true;
};

TEST(BaseSAMGameLink, HandshakeThenWatchRegistrationsOneAtATime) {
  Link link;
  std::vector<uint32_t> hits;
  // Added before Init, which clears the registrations; the checks at the end show what is left of
  // this one.
  link.game.AddFrameWatch(1, 2, 3, 4, 0x11111111, 8, [&](uint32_t c) { hits.push_back(c); },
                          "Old");
  link.game.Init();
  link.game.AddFrameWatch(0, 0, 127, 31, 0x789E027F, 8, nullptr, "Title");
  link.game.AddFrameWatch(10, 20, 30, 31, 0xA1B2C3D4, 0, nullptr, "Other");
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x13).size() == 2; }));
  ASSERT_TRUE(link.PumpUntil([&] { return link.game.Link().SendQueue().empty(); }));
  link.Finish();
  EXPECT_EQ(link.sim.Frames(0x15), std::vector<std::string>{kHandshake});
  // A registration carries four coordinates and then the picture's checksum, highest byte first.
  EXPECT_EQ(link.sim.Frames(0x13),
            (std::vector<std::string>{FrameHex({0x13, 0, 0, 127, 31, 0x78, 0x9E, 0x02, 0x7F}),
                                      FrameHex({0x13, 10, 20, 30, 31, 0xA1, 0xB2, 0xC3, 0xD4})}));
  EXPECT_TRUE(link.sim.Events("rxbad").empty());
  // The board's handshake reply was acknowledged; its ACKs were not.
  EXPECT_EQ(link.sim.Frames(0x00), std::vector<std::string>{kAck});
  // Each registration went out only after the packet before it was acknowledged.
  std::vector<std::string> order;
  for (const auto& e : link.sim.events) {
    // The game's own acknowledgement is left out because its place among the other packets depends
    // on timing.
    if (e["ev"] == "rx" && e["cmd"] != "0x00") order.push_back("tx " + e["cmd"].get<std::string>());
    if (e["ev"] == "reply" && e["what"] == "ack") order.push_back("ack");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"tx 0x15", "ack", "tx 0x13", "ack", "tx 0x13", "ack"}));
  EXPECT_NE(link.out.find("Connected to MCU at " + link.sim.boardPath + ". Sending handshake\n"
                          "Clearing frame watches from hardware\n"),
            std::string::npos);
  EXPECT_NE(link.out.find("] Got handshake from controller board\n"), std::string::npos);
  EXPECT_EQ(link.err, "Aux device not present\n");
  // The watch added before Init was reset: not sent, but it keeps its callback.
  const FrameWatch& old = link.game.frameWatches[0];
  EXPECT_EQ(old.checksum, FrameWatch::emptyChecksum);
  EXPECT_EQ(old.name, "Unknown");
  ASSERT_TRUE(old.callback);
  old.callback(5);
  EXPECT_EQ(hits, std::vector<uint32_t>{5});
}

TEST(BaseSAMGameLink, FallbackPortAndNoPort) {
  {
    Link link;
    // The first port cannot be opened, so the game has to link through the second.
    link.game.SetBoardPorts("/nonexistent/ttyAMA0", link.sim.boardPath);
    link.Connect();
    link.Finish();
    EXPECT_EQ(link.err, "Could not connect to MCU at /nonexistent/ttyAMA0\nAux device not present\n");
  }
  Link link;
  link.game.SetBoardPorts("/nonexistent/a", "/nonexistent/b");
  link.game.Init();
  link.game.SetMotor(3);
  link.game.SetAllLampColors(1, 2, 3, 0);
  // 25 s of program time, beyond both the resend and the heartbeat intervals, to show that neither
  // starts without a port.
  for (int i = 0; i < 5; ++i) link.Pass(5000);
  link.Finish();
  EXPECT_LT(link.game.Link().Fd(), 0);
  // Without a port, packets are discarded at once, not kept for a later connection, and the
  // message about it appears once for several commands.
  EXPECT_TRUE(link.game.Link().SendQueue().empty());
  EXPECT_EQ(link.err,
            "Could not connect to MCU at /nonexistent/a\nCould not connect to MCU at /nonexistent/b\n"
            "Aux device not present\nNo controller board connected; packets are not sent\n");
}

TEST(BaseSAMGameLink, WatchHitsFromTheBoard) {
  Link link;
  link.game.Init();
  std::vector<uint32_t> hits;
  link.game.AddFrameWatch(0, 0, 127, 31, 0x789E027F, 8, [&](uint32_t c) { hits.push_back(c); },
                          "Title");
  // A second watch of the same picture: one hit serves both, through one call.
  link.game.AddFrameWatch(0, 0, 127, 31, 0x789E027F, 0, [&](uint32_t c) { hits.push_back(c); },
                          "Twin");
  ASSERT_TRUE(link.PumpUntil([&] { return link.game.Link().SendQueue().empty() && link.game.Link().HandshakeReceived(); }));
  // Two checksums that no watch has, then the registered one. The unknown ones must not hold up
  // the known one.
  link.sim.Send("hit 12345678");
  link.sim.Send("hit aabbccdd");
  link.sim.Send("hit 789e027f");
  ASSERT_TRUE(link.PumpUntil([&] { return !hits.empty(); }));
  // One acknowledgement for the handshake reply and three for the hits.
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x00).size() == 4; }));
  link.Finish();
  // The single hit ran both watches' callbacks, each with the checksum.
  EXPECT_EQ(hits, std::vector<uint32_t>(2, 0x789E027F));
  EXPECT_EQ(Count(link.out, "Got frame watch hit"), 1u);
  EXPECT_EQ(Count(link.out, "FRAME WATCH Twin HIT\n"), 1u);
  EXPECT_NE(link.out.find("] Got frame watch hit at 0x789e027f\nFRAME WATCH Title HIT\n"
                          "Calling framewatch callback...\nFramewatch callback called\n"),
            std::string::npos);
  // Every hit packet was acknowledged, known or not.
  EXPECT_EQ(link.sim.Frames(0x00), std::vector<std::string>(4, kAck));
}

TEST(BaseSAMGameLink, BoardOnDescriptorZeroIsALink) {
  Link link;
  // open returns the lowest free number, so the board's port becomes descriptor 0. It must count
  // as connected: a missing port is a negative number, not zero.
  close(0);
  link.game.Init();
  ASSERT_EQ(link.game.Link().Fd(), 0);
  link.game.AddFrameWatch(1, 2, 3, 4, 0x01020304, 0, nullptr, "Zero");
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x13).size() == 1; }));
  link.Finish();
  EXPECT_EQ(link.sim.Frames(0x13), std::vector<std::string>{FrameHex({0x13, 1, 2, 3, 4, 1, 2, 3, 4})});
}

TEST(BaseSAMGameLink, ShortAndOversizePackets) {
  Link link;
  link.Connect();
  link.sim.Send("frame 28 01 02");
  link.sim.Send("frame 29 01");
  link.sim.Send("oversize 100");
  link.sim.Send("heartbeat");
  // The handshake reply and the four packets sent here. Packets that are too short or too long are
  // still acknowledged, so the board does not send them again.
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x00).size() == 5; }));
  link.Finish();
  EXPECT_NE(link.err.find("Frame watch hit packet too short (3 bytes). Ignoring\n"),
            std::string::npos);
  EXPECT_NE(link.err.find("Controller state packet too short (2 bytes). Ignoring\n"),
            std::string::npos);
  EXPECT_NE(link.err.find("Packet of 100 bytes is longer than 64; handling its first 64\n"),
            std::string::npos);
  // The oversize packet is an echo; its first 64 bytes are enough to recognise and handle it.
  EXPECT_EQ(Count(link.out, "Got echo\n"), 1u);
  // The oversize frame did not put the link out of step.
  EXPECT_EQ(Count(link.out, "Got heartbeat response from controller\n"), 1u);
  EXPECT_EQ(link.out.find("Checksum mismatch"), std::string::npos);
}

TEST(BaseSAMGameLink, BadChecksums) {
  Link link;
  link.Connect();
  // Keeps the motor packet unanswered, so that just the damaged replies could remove it.
  link.Silence();
  link.game.SetMotor(5);
  // A damaged echo, a damaged acknowledgement and a damaged refusal, told apart by their command
  // bytes.
  link.sim.Send("badcrc 16");
  link.sim.Send("badcrc 00");
  link.sim.Send("badcrc 27");
  // Steps of 1 ms keep the total, at most 70 ms with the loop below, far from the 1000 ms at which
  // the motor packet would be sent again.
  ASSERT_TRUE(link.PumpUntil([&] { return !link.sim.Frames(0x27).empty(); }, 50, 1));
  link.sim.Sync();
  for (int i = 0; i < 20; ++i) link.Pass(1);
  link.sim.Poll(50);
  link.Finish();
  // Just the damaged echo is answered with a refusal. Answering damaged replies as well could make
  // both sides reply to each other without end.
  EXPECT_EQ(link.sim.Frames(0x27), std::vector<std::string>{kNack});
  BoardCrc crc;
  uint8_t echo = 0x16;
  char line[80];
  // The damaged packet carries its checksum with all bits inverted. The message names the value
  // computed from the payload first and the one received second.
  snprintf(line, sizeof line, "Checksum mismatch. Got %X but expected %X\nSending NACK to control board\n",
           crc.Compute(&echo, 1), crc.Compute(&echo, 1) ^ 0xFF);
  EXPECT_NE(link.out.find(line), std::string::npos);
  EXPECT_EQ(Count(link.out, "Checksum mismatch"), 1u);
  // The bad ACK left the motor packet at the head.
  ASSERT_EQ(link.game.Link().SendQueue().size(), 1u);
  // The payload starts at index 3, after start byte, length and checksum, so this is the motor
  // command.
  EXPECT_EQ(link.game.Link().SendQueue().front().frame[3], 0x1F);
  // The damaged refusal did not use up a retry.
  EXPECT_EQ(link.game.Link().RetriesLeft(), 5);
}

TEST(BaseSAMGameLink, NackRunRetriesFiveTimesThenDrops) {
  Link link;
  link.Connect();
  // Six refusals cover the first sending and its five retries.
  link.sim.Send("nack 6");
  link.sim.Sync();
  link.game.SetMotor(30);
  link.game.SetMotor(40);
  ASSERT_TRUE(link.PumpUntil([&] { return link.game.Link().SendQueue().empty(); }));
  link.Finish();
  std::vector<std::string> motor = link.sim.Frames(0x1F);
  // Six copies of the first packet and then one of the second: dropping the first lets the queue
  // go on, and the second is accepted at once.
  ASSERT_EQ(motor.size(), 7u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(motor[i], FrameHex({0x1F, 30}));
  EXPECT_EQ(motor[6], FrameHex({0x1F, 40}));
  EXPECT_NE(link.out.find("Retrying serial packet due to NACK (4 retries remaining)\n"
                          "Retrying serial packet due to NACK (3 retries remaining)\n"
                          "Retrying serial packet due to NACK (2 retries remaining)\n"
                          "Retrying serial packet due to NACK (1 retries remaining)\n"
                          "Retrying serial packet due to NACK (0 retries remaining)\n"
                          "Dropping serial packet due to retry limit exceeded\n"),
            std::string::npos);
}

TEST(BaseSAMGameLink, UnacknowledgedHeadIsResentEverySecondThenDropped) {
  Link link;
  link.Connect();
  link.Silence();
  link.game.SetMotor(7);
  // A step of 0 gives the board real time to receive the packet while program time stands still.
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x1F).size() == 1; }, 100, 0));
  // Short of a second nothing more is sent.
  link.Pass(999);
  link.sim.Poll(50);
  EXPECT_EQ(link.sim.Frames(0x1F).size(), 1u);
  // Copies 2 to 6 are the five retries, one for each second without a reply.
  for (size_t sent = 2; sent <= 6; ++sent) {
    link.Pass(1000);
    ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x1F).size() == sent; }, 100, 0));
  }
  // With no retries left, one more second drops the packet instead of sending it again.
  link.Pass(1000);
  link.Finish();
  EXPECT_TRUE(link.game.Link().SendQueue().empty());
  EXPECT_EQ(link.sim.Frames(0x1F), std::vector<std::string>(6, FrameHex({0x1F, 7})));
  EXPECT_EQ(Count(link.out, "Retrying serial packet"), 5u);
  EXPECT_NE(link.out.find("Retrying serial packet after no reply for 1000 ms (4 retries remaining)\n"),
            std::string::npos);
  EXPECT_EQ(Count(link.out, "Retrying serial packet after no reply for 1000 ms ("), 5u);
  // No NACK came.
  EXPECT_EQ(Count(link.out, "due to NACK"), 0u);
  EXPECT_EQ(Count(link.out, "Dropping serial packet due to retry limit exceeded\n"), 1u);
}

TEST(BaseSAMGameLink, QueueHoldsAtMost256Packets) {
  Link link;
  link.Connect();
  link.Silence();
  for (int i = 0; i < 300; ++i) link.game.SetMotor(static_cast<uint8_t>(i));
  // Motor values 0 to 255 fill the queue and the other 44 are refused. The packet already sent
  // counts too, because it stays at the head until it is answered.
  EXPECT_EQ(link.game.Link().SendQueue().size(), 256u);
  EXPECT_EQ(link.game.Link().SendQueue().back().frame[4], 255);
  // The unanswered head times out and is dropped, which ends the episode; the next overflow
  // says so again.
  for (int i = 0; i < 6; ++i) link.Pass(1000);
  // Five passes resend the head and the sixth drops it, which frees one place.
  ASSERT_EQ(link.game.Link().SendQueue().size(), 255u);
  link.game.SetMotor(1);
  link.game.SetMotor(2);
  link.game.SetMotor(3);
  link.Finish();
  EXPECT_EQ(link.game.Link().SendQueue().size(), 256u);
  // Value 1 took the free place; 2 and 3 were refused.
  EXPECT_EQ(link.game.Link().SendQueue().back().frame[4], 1);
  // One line for each episode, not for each refused packet: 44 in the first and 2 in the second.
  EXPECT_EQ(Count(link.err, "Send queue full (256 packets); dropping new packets\n"), 2u);
}

TEST(BaseSAMGameLink, RepliesWhileNothingWaits) {
  Link link;
  link.Connect();
  int retries = link.game.Link().RetriesLeft();
  link.sim.Send("ack");
  link.sim.Send("nack");
  ASSERT_TRUE(link.sim.Sync());
  // Two frames of four bytes each.
  ASSERT_TRUE(link.WaitForInput(8));
  // Two passes, since each handles one packet.
  link.Pass();
  link.Pass();
  link.Finish();
  EXPECT_TRUE(link.game.Link().SendQueue().empty());
  // A refusal with no packet waiting must not cost the next packet a retry.
  EXPECT_EQ(link.game.Link().RetriesLeft(), retries);
  EXPECT_NE(link.err.find("Got ACK from control board while no packet waits. Ignoring\n"
                          "Got NACK from control board while no packet waits. Ignoring\n"),
            std::string::npos);
}

TEST(BaseSAMGameLink, HeartbeatOnlyAfterTheHandshake) {
  // The board acknowledges packets but does not send its own handshake, so the queue empties while
  // the link stays unconfirmed.
  Link link({"--no-handshake-reply"});
  link.game.Init();
  ASSERT_TRUE(link.PumpUntil([&] { return link.game.Link().SendQueue().empty(); }));
  // 30 s, three times the heartbeat interval.
  for (int i = 0; i < 30; ++i) link.Pass(1000);
  link.sim.Poll(50);
  EXPECT_TRUE(link.sim.Frames(0x19).empty());
  link.sim.Send("handshake");
  ASSERT_TRUE(link.PumpUntil([&] { return link.game.Link().HandshakeReceived(); }));
  // The tick is past 10 s and no heartbeat went yet: the next pass sends one.
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x19).size() == 1; }, 50, 1));
  uint32_t first = link.game.Link().LastHeartbeatTick();
  // In steps of 500 ms the 10000 ms interval takes about 20 passes, well within the 100 allowed.
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x19).size() == 2; }, 100, 500));
  link.Finish();
  EXPECT_EQ(link.game.Link().LastHeartbeatTick() - first, 10000u);
  EXPECT_EQ(link.sim.Frames(0x19), std::vector<std::string>(2, kHeartbeat));
  EXPECT_GE(Count(link.out, "Got heartbeat response from controller\n"), 1u);
}

// A state report shows that the board is alive but has not completed the handshake, so each one
// makes the game send its handshake again. Once the handshake has arrived, a report is just
// logged.
TEST(BaseSAMGameLink, StateReportBeforeTheHandshakeResendsIt) {
  Link link({"--no-handshake-reply"});
  link.game.Init();
  ASSERT_TRUE(link.PumpUntil([&] { return link.game.Link().SendQueue().empty(); }));
  link.sim.Send("state 1 2 3 4 5");
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x15).size() == 2; }));
  link.sim.Send("state 9 8 7 6 5");
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x15).size() == 3; }));
  link.sim.Send("handshake");
  ASSERT_TRUE(link.PumpUntil([&] { return link.game.Link().HandshakeReceived(); }));
  link.sim.Send("state 0 0 0 0 0");
  // Three state reports and one handshake were acknowledged, so the last report has been handled
  // before the counts are taken.
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x00).size() == 4; }));
  link.Finish();
  EXPECT_EQ(link.sim.Frames(0x15), std::vector<std::string>(3, kHandshake));
  EXPECT_NE(link.out.find("] Microcontroller state: DMD=1    USB=2     serial bytes available=0    "
                          "rf=3    st=4    wc=5\n"),
            std::string::npos);
  EXPECT_EQ(Count(link.out, "] No handshake received... resending\n"), 2u);
  EXPECT_EQ(Count(link.out, "Microcontroller state"), 3u);
}

TEST(BaseSAMGameLink, TwoPacketsTogetherTakeTwoPasses) {
  Link link;
  link.Connect();
  link.sim.Send("heartbeat");
  link.sim.Send("echo");
  // Both four-byte frames must be waiting, or the first pass could find one packet simply because
  // the other had not arrived.
  ASSERT_TRUE(link.WaitForInput(8));
  link.Pass();
  link.Finish();
  EXPECT_EQ(Count(link.out, "Got heartbeat response from controller\n"), 1u);
  EXPECT_EQ(Count(link.out, "Got echo\n"), 0u);
  // Finish ended the first capture, so the second pass needs its own.
  testing::internal::CaptureStdout();
  link.Pass();
  fflush(stdout);
  EXPECT_EQ(Count(testing::internal::GetCapturedStdout(), "Got echo\n"), 1u);
}

// What the run loop's sleep waits on: the board's port, the auxiliary device's only for a rule
// set that reads it, and no sleep at all while a packet read with another waits in the receiver.
TEST(BaseSAMGameLink, TheLoopWaitsOnThePortsThatAreRead) {
  Link link({"--aux"});
  link.Connect();
  ASSERT_TRUE(link.game.auxEnabled);
  InputWait wait = link.game.InputToWaitFor();
  // The auxiliary device is connected but not read, so waiting on it could wake the loop for input
  // that nobody takes.
  ASSERT_EQ(wait.count, 1u);
  EXPECT_EQ(wait.fds[0], link.game.Link().Fd());
  EXPECT_FALSE(wait.unhandled);
  link.game.readsAux = true;
  wait = link.game.InputToWaitFor();
  ASSERT_EQ(wait.count, 2u);
  EXPECT_EQ(wait.fds[0], link.game.Link().Fd());
  EXPECT_EQ(wait.fds[1], link.game.auxFd);
  link.sim.Send("heartbeat");
  link.sim.Send("echo");
  ASSERT_TRUE(link.WaitForInput(8));
  link.Pass();
  // The echo's bytes have already left the port, so waiting on the descriptor would not report
  // them; this flag is the sign that work remains.
  EXPECT_TRUE(link.game.InputToWaitFor().unhandled);
  link.Pass();
  EXPECT_FALSE(link.game.InputToWaitFor().unhandled);
  link.Finish();
  EXPECT_EQ(Count(link.out, "Got heartbeat response from controller\n"), 1u);
  EXPECT_EQ(Count(link.out, "Got echo\n"), 1u);
}

TEST(BaseSAMGameLink, GarbageAndSplitFrames) {
  Link link;
  link.Connect();
  link.sim.Send("garbage 40");
  link.sim.Send("raw fa 01");
  // 40 bytes of noise plus the first two of a frame.
  ASSERT_TRUE(link.WaitForInput(42));
  link.Pass(10);
  // The noise was skipped, and after start byte and length the receiver expects the checksum.
  EXPECT_EQ(link.game.Link().Receiver().State(), RxState::WaitChecksum);
  link.sim.Send("raw 50");
  ASSERT_TRUE(link.WaitForInput(1));
  link.Pass(90);
  link.sim.Send("raw 19");
  ASSERT_TRUE(link.WaitForInput(1));
  // Two gaps of 90 ms add up to 180 ms, yet the frame is accepted: the 100 ms limit runs from the
  // last byte, not from the start of the frame.
  link.Pass(90);
  // A frame that stops for 100 ms is dropped at the next pass with nothing waiting.
  link.sim.Send("raw fa 01 50");
  ASSERT_TRUE(link.WaitForInput(3));
  link.Pass(10);
  // 99 ms of silence keeps the partial frame; the next millisecond drops it.
  link.Pass(99);
  link.Pass(1);
  // This byte would have completed the dropped frame. Now it is noise, so the heartbeat count
  // stays at one.
  link.sim.Send("raw 19");
  ASSERT_TRUE(link.WaitForInput(1));
  link.Pass(10);
  link.Finish();
  EXPECT_EQ(Count(link.out, "Got heartbeat response from controller\n"), 1u);
  EXPECT_EQ(Count(link.out, "Packet state was 3 and it has been 100 ms since the last byte, "
                            "resetting receive buffer\n"),
            1u);
  EXPECT_EQ(Count(link.out, "Packet state was"), 1u);
}

TEST(BaseSAMGameLink, UnknownCommand) {
  Link link;
  link.Connect();
  link.sim.Send("frame 42 01");
  link.sim.Send("nop");
  // The handshake reply, the unknown packet and the nop: an unknown command is acknowledged as
  // well.
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x00).size() == 3; }));
  link.Finish();
  // 0x42 is 66 in decimal and the letter B, and the message shows all three.
  EXPECT_NE(link.out.find("] Unknown command byte B (decimal: 66, hex 0x00000042)\n"),
            std::string::npos);
  EXPECT_EQ(Count(link.out, "Unknown command"), 1u);
}

// Returns an empty string when the file cannot be opened, so a missing dump fails the comparison
// instead of stopping the test.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BaseSAMGameLink, FrameDumpIsSavedWhole) {
  Link link;
  link.Connect();
  link.sim.Send("dump");
  link.sim.Send("echo");
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x00).size() == 3; }));
  link.Finish();
  std::string want;
  // The expected 512 bytes count from 0 to 255 twice.
  for (int i = 0; i < 512; ++i) want += static_cast<char>(i & 0xFF);
  EXPECT_EQ(ReadFile(link.dir.File("dmdframe.bin")), want);
  EXPECT_NE(link.out.find("] Retrieving frame data\n["), std::string::npos);
  EXPECT_NE(link.out.find("] Saved frame to disk\n"), std::string::npos);
  // The bytes after the dump are frames again.
  EXPECT_EQ(Count(link.out, "Got echo\n"), 1u);
}

TEST(BaseSAMGameLink, ShortDumpKeepsTheEarlierFile) {
  Link link;
  link.Connect();
  link.dir.Write("dmdframe.bin", "earlier");
  // Announces a dump but delivers 100 of its 512 bytes.
  link.sim.Send("dump 100 aa");
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x00).size() == 2; }));
  link.Pass();
  link.Finish();
  // An incomplete dump must not touch the file saved before it.
  EXPECT_EQ(ReadFile(link.dir.File("dmdframe.bin")), "earlier");
  EXPECT_NE(link.err.find("] Frame dump ended after 100 of 512 bytes. Not saved\n"),
            std::string::npos);
  EXPECT_EQ(link.out.find("Saved frame to disk"), std::string::npos);
}

TEST(BaseSAMGameLink, DumpReplacesASymbolicLinkInsteadOfFollowingIt) {
  Link link;
  link.Connect();
  link.dir.Write("target", "keep");
  // The dump's path is now a link to another file. Opening it for writing in the usual way would
  // overwrite the target.
  ASSERT_EQ(symlink(link.dir.File("target").c_str(), link.dir.File("dmdframe.bin").c_str()), 0);
  link.sim.Send("dump 512 5a");
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Frames(0x00).size() == 2; }));
  link.Pass();
  link.Finish();
  EXPECT_EQ(ReadFile(link.dir.File("target")), "keep");
  struct stat st;
  // lstat looks at the path itself; stat would follow a link and report a regular file either way.
  ASSERT_EQ(lstat(link.dir.File("dmdframe.bin").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(ReadFile(link.dir.File("dmdframe.bin")), std::string(512, '\x5a'));
}

TEST(BaseSAMGameLink, AuxiliaryDeviceOnItsOwnTerminal) {
  Link link({"--aux"});
  link.Connect();
  ASSERT_TRUE(link.game.auxEnabled);
  link.game.SetAllLampPatterns(0xFF00FF00);
  link.game.SetMotor(30);
  link.game.SetAllLampColors(10, 20, 30, 40);
  // Two messages on the auxiliary line and one colour frame on the board: three commands split
  // over two devices.
  ASSERT_TRUE(link.PumpUntil([&] { return link.sim.Events("aux").size() == 2 && link.sim.Frames(0x20).size() == 1; }));
  link.Finish();
  EXPECT_EQ(link.sim.Events("aux")[0]["bytes"], "02 00 ff 00 ff 00 17");
  EXPECT_EQ(link.sim.Events("aux")[1]["bytes"], "04 1e 00 00 00 00 00");
  // The trailing 23 is the same value as the 17 hex that ends the pattern message.
  EXPECT_EQ(link.sim.Frames(0x20), std::vector<std::string>{FrameHex({0x20, 0, 10, 20, 30, 40, 0, 23})});
  // Patterns and motor commands go to one device, not both, so the board must have seen neither.
  EXPECT_TRUE(link.sim.Frames(0x21).empty());
  EXPECT_TRUE(link.sim.Frames(0x1F).empty());
  EXPECT_NE(link.out.find("Connected to aux device\n"), std::string::npos);
}

}  // namespace
