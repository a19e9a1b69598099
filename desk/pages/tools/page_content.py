"""What the pages say: test boxes with their labels, general information texts and the
hardware-page lists. Read by make_pages.py."""

# Component number → (word in the file names, name shown, image)
COMPONENTS = {
    1: ("CPU", "Processor", "cpu.png"),
    2: ("MEM", "Memory", "memory.png"),
    3: ("HDD", "Hard Disk Drives", "hdd.png"),
    4: ("CDROM", "CD/DVD Disk Drives", "cd.png"),
    5: ("FDD", "Floppy Disk Drives", "fdd.png"),
    6: ("VIDEOCARD", "Video Card", "video.png"),
    7: ("MONITOR", "Monitor", "display.png"),
    8: ("NETCARD", "Network Adapters", "network.png"),
    9: ("MODEM", "Modem", "modem.png"),
    10: ("SOUNDCARD", "Sound Cards", "sound.png"),
    11: ("KBD", "Keyboard", "keyboard.png"),
    12: ("MOUSE", "Mouse", "mouse.png"),
    13: ("SERIAL", "Serial Port", "serial.png"),
    14: ("PARALLEL", "Parallel Port", "parallel.png"),
    15: ("USB", "USB", "usb.png"),
    16: ("SCSI", "SCSI", "scsi.png"),
    17: ("PCI", "PCI", "pci.png"),
    18: ("SYSBOARD", "System Board Devices", "board.png"),
    19: ("IDE", "IDE", "ide.jpg"),
}

# Components whose properties page has no test tab.
NO_TEST = {9, 14, 16, 17, 18, 19}

# Test pages: component number → list of (box id, label); extra controls by name.
TEST_BOXES = {
    1: [("chk16BitsRegisters", "16 Bits Registers"), ("chk32BitsRegisters", "32 Bits Registers"),
        ("chk16BitsMathOp", "16 Bits Arithmetical Operations"), ("chk32BitsMathOp", "32 Bits Arithmetical Operations"),
        ("chkStringsOp", "String Operations"), ("chk16BitsLogicalOp", "16 Bits Logical Operations"),
        ("chk32BitsLogicalOp", "32 Bits Logical Operations"), ("chkFPOperations", "Floating Point Operations"),
        ("chkMMXRegisters", "MMX Registers"), ("chkMMXOperations", "MMX Operations"),
        ("chk64BitsRegisters", "64 Bits Registers"), ("chkSSSE3Operations", "SSSE3 Operations")],
    2: [("chkMainDataPatterns", "Main Data Patterns"), ("chkWalkingOnes", "Walking Ones"),
        ("chkWalkingZeros", "Walking Zeros"), ("chkMovingInversion", "Moving Inversion"), ("chkFlood0", "Flood 0"),
        ("chkFlood1", "Flood 1"), ("chkCheckboard", "Checkerboard"), ("chkInverseCheckboard", "Inverted Checkerboard")],
    3: [("chkSequentialReadWrite", "Sequential Read Write"), ("chkRandomReadWrite", "Random Read Write"),
        ("chkLinearSeek", "Linear Seek"), ("chkRandomSeek", "Random Seek"), ("chkFunnelSeek", "Funnel Seek"),
        ("chkQuickTest", "Quick Test")],
    4: [("chkLinearSeek", "Linear Seek"), ("chkRandomSeek", "Random Seek"), ("chkFunnelSeek", "Funnel Seek"),
        ("chkQuickTest", "Quick Test")],
    5: [("chkSequentialReadWrite", "Sequential Read Write"), ("chkRandomReadWrite", "Random Read Write"),
        ("chkLinearSeek", "Linear Seek"), ("chkRandomSeek", "Random Seek"), ("chkFunnelSeek", "Funnel Seek"),
        ("chkQuickTest", "Quick Test")],
    6: [("chkAVI", "AVI File Display"), ("chkMPEG1", "MPEG1 File Display"), ("chkMPEG2", "MPEG2 File Display"),
        ("chkVideoMemory", "Video Card Memory")],
    7: [("chkRed", "Red"), ("chkGreen", "Green"), ("chkBlue", "Blue")],
    8: [("chkPing", "Ping Test"), ("chkRead", "Read Test"), ("chkWrite", "Write Test")],
    10: [("chkMIDILeft", "MIDI Left Channel"), ("chkMIDIRight", "MIDI Right Channel"),
         ("chkMIDIBoth", "MIDI Both Channels"), ("chkWAVLeft", "WAV Left Channel"),
         ("chkWAVRight", "WAV Right Channel"), ("chkWAVBoth", "WAV Both Channels"), ("chkSpeakers", "Speaker")],
    11: [],
    12: [("chkMouseMovement", "Mouse Movement"), ("chkMouseClicks", "Mouse Clicks"),
         ("chkMouseDragDrop", "Mouse Drag and Drop")],
    13: [("chkSendReceiveData", "Send/Receive Data (External Loopback)")],
    15: [("chkSendReceiveData", "Send/Receive Data (removable drive)")],
}

TEST_NOTES = {
    1: "Each test runs its instructions on the processor and compares the results with values computed "
       "without them. Tick the cores to run the tests on.",
    2: "The memory tests write patterns into free memory and read them back. They use only memory the "
       "system can spare.",
    3: "The read-write tests work on a temporary file on the chosen drive, which is deleted afterwards; "
       "the seek tests only read.",
    4: "A CD or DVD is only read: the tests read the disc's own data twice and compare.",
    5: "The read-write tests work on a temporary file on the chosen drive, which is deleted afterwards.",
    6: "The file tests play short video clips; the memory test fills the screen with patterns.",
    7: "Each colour test fills the screen with one colour for 1.5 seconds so you can look for faulty "
       "pixels; then the desktop comes back by itself.",
    8: "Choose the adapter to test. The read and write tests copy a file to and from the folders set in "
       "the options.",
    10: "The MIDI and WAV tests play a short piece on the chosen channel; the speaker test plays a tone.",
    11: "The keyboard test shows a keyboard; press every key once.",
    12: "Follow the instructions of each test window with the mouse.",
    13: "Plug a loopback connector into the serial port before running the test.",
    15: "Insert a removable drive before running the test.",
}

NO_TESTS_NOTE = "There are no tests for this component."

# Drive lists on the drive test pages; network list on the network test page.
DRIVE_PAGES = {3, 4, 5}

GENERAL_INFO = {
    1: ["The processor (CPU) carries out the instructions of every program. Its speed depends on its clock "
        "rate, the number of cores and the work each core does per clock tick.",
        "Modern processors hold several cores in one package and may run two threads per core. Extensions "
        "such as MMX, SSE and SSSE3 add instructions that work on many values at once."],
    2: ["Main memory (RAM) holds the programs that run and the data they use. It loses its content when "
        "the computer is switched off.",
        "A faulty memory cell can make programs crash at random. Memory tests write known patterns and "
        "read them back to find such cells."],
    3: ["A hard disk drive or solid-state drive stores the operating system, programs and documents. "
        "Drives are divided into partitions, each holding a file system.",
        "Slow seeks or read errors are often the first signs of a failing drive; keep backups of your data."],
    4: ["CD and DVD drives read optical discs, and writers can record them. A disc is read with a laser "
        "that follows a spiral track.",
        "Dust and scratches on a disc cause read errors that look like drive faults; test with a clean disc."],
    5: ["Floppy disk drives and other removable drives hold small amounts of data on media that can be "
        "taken out of the computer.",
        "Removable media wear out; a drive that fails with one medium may work with another."],
    6: ["The video card (display adapter) draws the picture shown on the monitor. It has its own memory "
        "for the screen image and for graphics work.",
        "Picture faults, stripes or crashes when playing video can point to a faulty adapter or driver."],
    7: ["The monitor shows the picture the video card sends. Its resolution, colour depth and refresh "
        "rate are set by the display settings.",
        "The colour tests fill the screen with one colour so that dead or stuck pixels stand out."],
    8: ["A network adapter connects the computer to a local network or the Internet, by cable or by radio.",
        "Each adapter has a hardware address; its IP address, mask and gateway come from the network "
        "settings or from a DHCP server."],
    9: ["A modem connects the computer to another one over a telephone line. It is controlled with AT "
        "commands through a serial port.",
        "The modem's answers to the identification commands tell its maker and model."],
    10: ["The sound card turns digital audio into the signal for speakers or headphones and records from "
         "a microphone.",
         "If no sound is heard, check the cables, the volume and that the right output device is chosen."],
    11: ["The keyboard is the main input device. Its layout, repeat delay and repeat rate are set by the "
         "system.",
         "A key that does not respond or repeats by itself usually needs cleaning or a new keyboard."],
    12: ["The mouse moves the pointer on the screen. Its buttons, wheel and pointer speed are set by the "
         "system.",
         "Jumpy movement is often caused by a dirty sensor or an unsuitable surface."],
    13: ["Serial ports (COM ports) send data one bit after the other. They are used for modems, "
         "instruments and console cables.",
         "A loopback connector joins the port's send and receive lines so the port can test itself."],
    14: ["The parallel port (LPT) was used mainly for printers. It sends eight bits at once.",
         "Most modern computers no longer have one; USB adapters can provide it."],
    15: ["USB connects keyboards, mice, drives, cameras and many other devices. Devices can be plugged in "
         "and out while the computer runs.",
         "Hubs and controllers form a tree; each device is listed with its class and maker."],
    16: ["SCSI is a bus for drives and scanners, found mostly in servers and workstations.",
         "Each device on the bus has its own identifier."],
    17: ["PCI and PCI Express connect the cards and controllers inside the computer to the processor.",
         "Each device is identified by its vendor and device numbers."],
    18: ["The system board (mainboard) holds the processor, memory and the chips that join them to the rest "
         "of the computer.",
         "Its devices include timers, interrupt controllers and power management."],
    19: ["IDE (ATA) is the interface that connects drives to the system board. Drives report their health "
         "through SMART.",
         "SMART counters can warn of a failing drive before data is lost."],
}

# The hardware page's rgHardware items, in order, and their component numbers.
HARDWARE_ITEMS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19]

CONFIG_FILES = ["AUTOEXEC.BAT", "AUTOEXEC.NT", "CONFIG.SYS", "CONFIG.NT", "SYSTEM.INI", "WIN.INI", "HOSTS",
                "LMHOSTS.SAM"]
