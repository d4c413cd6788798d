/*
 * Tests a simulated 16550 UART through its register interface on a virtual clock. The fixture
 * enables OUT2, sets 8E1 framing, counts calls to the interrupt handler, and feeds received
 * symbols straight into receive(). Time-dependent behaviour only advances when a test sleeps on
 * the clock or runs its due events: the character time-out, the end of a transmission, and
 * interrupts that are raised outside a register write.
 */
#include "sim/sim_uart16550.h"

#include <gtest/gtest.h>

#include "support/bus_fixture.h"

namespace zelbus::sim {
namespace {

class SimUartTest : public ::testing::Test {
 protected:
  SimUartTest() {
    uart.setInterruptHandler([this] { ++interrupts; });
    uart.writeModemControl(uart::kOut2);
    uart.writeLineControl(0x03 | uart::kParityEnable | uart::kEvenParitySelect);  // 8E1
  }

  // A symbol whose baud differs from the UART's speed is how a framing error is produced. The 9600
  // default is the speed the frame-time arithmetic in these tests assumes.
  void hear(std::uint8_t value, bool parityBit = false, std::uint32_t baud = 9600) {
    WireSymbol symbol;
    symbol.value = value;
    symbol.parityBit = parityBit;
    symbol.baud = baud;
    uart.receive(symbol);
  }

  VirtualClock clock;
  Wire wire{clock};
  SimUart16550 uart{clock, wire};
  int interrupts = 0;
};

TEST_F(SimUartTest, DivisorLatchSitsBehindLineControlBit7) {
  // 0x80 is the divisor latch access bit and 0x03 selects 8 data bits. While it is set, registers
  // 0 and 1 hold the divisor: 0x0001 gives 115200 / 1 = 115200 baud.
  uart.writeRegister(3, 0x80 | 0x03);
  uart.writeRegister(0, 0x01);
  uart.writeRegister(1, 0x00);
  // Clearing the latch bit again is what makes the next write to register 1 reach the interrupt
  // enable register.
  uart.writeRegister(3, 0x03);
  EXPECT_EQ(uart.baud(), 115200u);
  uart.writeRegister(1, 0x05);  // the interrupt enable register again
  EXPECT_EQ(uart.readInterruptEnable(), 0x05);
}

TEST_F(SimUartTest, ReceiveFifoTriggerLevelAndCharacterTimeOut) {
  uart.writeInterruptEnable(uart::kReceivedDataInterrupt);
  uart.writeFifoControl(uart::kFifoEnable | 0x40);  // trigger at 4 bytes
  clock.runDue();
  hear(1);
  hear(2);
  EXPECT_EQ(uart.readInterruptIdentification(), uart::kNoInterruptPending | uart::kFifosEnabled);
  EXPECT_EQ(interrupts, 0);
  // An 8E1 frame is 11 bits, about 1.15 ms at 9600 baud, so 5 ms of quiet passes the time-out.
  // Only two bytes are waiting, below the trigger level of four.
  clock.sleepMs(5);  // four frame times at 9600 baud
  EXPECT_EQ(uart.readInterruptIdentification() & 0x0F, uart::kCharacterTimeoutId);
  EXPECT_EQ(interrupts, 1);
  hear(3);
  hear(4);
  EXPECT_EQ(uart.readInterruptIdentification() & 0x0F, uart::kReceivedDataId);
  for (int expected = 1; expected <= 4; ++expected) {
    ASSERT_TRUE(uart.readLineStatus() & uart::kDataReady);
    EXPECT_EQ(uart.readReceiveBuffer(), expected);
  }
  EXPECT_FALSE(uart.readLineStatus() & uart::kDataReady);
}

TEST_F(SimUartTest, OverrunParityAndFramingErrorsAreLineStatus) {
  uart.writeInterruptEnable(uart::kLineStatusInterrupt | uart::kReceivedDataInterrupt);
  hear(0x34, false);  // three ones with a parity bit 0 under even parity
  EXPECT_EQ(uart.readInterruptIdentification() & 0x0F, uart::kLineStatusId);
  EXPECT_TRUE(uart.readLineStatus() & uart::kParityError);
  uart.readReceiveBuffer();
  hear(0x34, true, 19200);  // another speed
  EXPECT_TRUE(uart.readLineStatus() & uart::kFramingError);
  uart.readReceiveBuffer();
  hear(1, true);  // the one-byte holding register of a FIFO-less UART
  hear(2, true);
  // The FIFO is not enabled in this test, so the second byte arrives while the first is still
  // unread and counts as one overrun.
  EXPECT_EQ(uart.overruns(), 1u);
  EXPECT_TRUE(uart.readLineStatus() & uart::kOverrunError);
  EXPECT_FALSE(uart.readLineStatus() & uart::kOverrunError);  // cleared by reading
}

TEST_F(SimUartTest, EnablingTheTransmitterInterruptWithAnEmptyHoldingRegisterInterrupts) {
  uart.writeInterruptEnable(uart::kHoldingEmptyInterrupt);
  EXPECT_EQ(interrupts, 0);  // not from inside the register write
  // Running the due events delivers the interrupt that was deferred out of writeInterruptEnable.
  clock.runDue();
  EXPECT_EQ(interrupts, 1);
  EXPECT_EQ(uart.readInterruptIdentification() & 0x0F, uart::kHoldingEmptyId);
  // Reading the identification while the holding-empty interrupt is its source clears that
  // interrupt.
  EXPECT_EQ(uart.readInterruptIdentification() & 0x0F, uart::kNoInterruptPending);
  uart.writeTransmitHolding(0x55);
  EXPECT_FALSE(uart.readLineStatus() & uart::kTransmitterEmpty);
  // 2 ms covers one 11-bit frame at 9600 baud, so by then the byte has left and reached the wire.
  clock.sleepMs(2);
  EXPECT_TRUE(uart.readLineStatus() & uart::kTransmitterEmpty);
  EXPECT_EQ(wire.symbolsDelivered(), 1u);
}

TEST_F(SimUartTest, NoInterruptWithoutOut2) {
  uart.writeModemControl(0);
  uart.writeInterruptEnable(uart::kReceivedDataInterrupt);
  hear(0x01, true);
  clock.runDue();
  EXPECT_EQ(interrupts, 0);
}

}  // namespace
}  // namespace zelbus::sim
