package suite10.rvk;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import java.util.Arrays;
import java.util.Date;

import org.junit.After;
import org.junit.Before;
import org.junit.Test;

/** The life of a driver handle through RvkNative, against the stub device. */
public class RvkNativeTest {
    private static final int PARAM_TEXT = 65536;
    private static final int PARAM_TAX_TYPE = 65569;
    private static final int PARAM_SUM = 65613;
    private static final int PARAM_TAG_NUMBER = 65623;
    private static final int PARAM_TAG_VALUE = 65624;
    private static final int PARAM_TAG_NAME = 65739;
    private static final int PARAM_TAG_TYPE = 65740;
    private static final int PARAM_TAG_IS_REPEATABLE = 65742;
    private static final int PARAM_JSON_DATA = 65645;
    private static final int PARAM_IGNORE_EMPTY = 65832;
    private static final int TAX_VAT20 = 7;
    private static final int TAG_TYPE_UINT_32 = 8;
    private static final int TAG_TYPE_UNIX_TIME = 9;
    private static final int ERROR_CONNECTION_DISABLED = 1;
    private static final int ERROR_NOT_SUPPORTED = 11;
    private static final int ERROR_UNKNOWN = 15;

    private long handle;

    @Before
    public void create() throws Exception {
        handle = RvkNative.create();
        assertNotEquals(0, handle);
    }

    @After
    public void destroy() {
        RvkNative.destroy(handle);
    }

    @Test
    public void lifeCycle() {
        assertEquals("10.10.8.0", RvkNative.version());
        assertEquals("10.10.8.0", RvkNative.wrapperVersion());
        assertFalse(RvkNative.isOpened(handle));
        assertEquals(0, RvkNative.setSettings(handle,
                "{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 5555}"));
        assertTrue(RvkNative.getSettings(handle).contains("\"IPAddress\" : \"127.0.0.1\""));
        assertEquals("5555", RvkNative.getSingleSetting(handle, "IPPort"));
        RvkNative.setSingleSetting(handle, "IPPort", "6000");
        RvkNative.setSingleSetting(handle, "IPPort", null);
        assertEquals(0, RvkNative.applySingleSettings(handle));
        assertEquals("6000", RvkNative.getSingleSetting(handle, "IPPort"));

        assertEquals(-1, RvkNative.beep(handle));
        assertEquals(ERROR_CONNECTION_DISABLED, RvkNative.errorCode(handle));
        assertEquals("Соединение не установлено", RvkNative.errorDescription(handle));
        // The register: the emulator beside the test (with_emulator.py).
        RvkNative.setSingleSetting(handle, "IPPort", System.getenv("RVK10_EMULATOR_PORT"));
        assertEquals(0, RvkNative.applySingleSettings(handle));
        assertEquals(0, RvkNative.open(handle));
        assertTrue(RvkNative.isOpened(handle));
        assertEquals(0, RvkNative.pingMarkingServer(handle));
        assertEquals(0, RvkNative.errorCode(handle));
        assertEquals("", RvkNative.errorRecommendation(handle));
        RvkNative.resetError(handle);
        assertEquals(0, RvkNative.errorCode(handle));

        RvkNative.logWrite(handle, "Kitchen", 2, "from Java");
        assertEquals(0, RvkNative.changeLabel(handle, "java"));
        assertEquals(0, RvkNative.close(handle));
        assertFalse(RvkNative.isOpened(handle));
    }

    @Test
    public void parametersOfEveryType() {
        RvkNative.setParamInt(handle, 1038, 5);
        RvkNative.setParamDouble(handle, 1023, 1.5);
        RvkNative.setNonPrintableParamBool(handle, 1038, true);
        RvkNative.setParamString(handle, 1021, "Кассир");
        RvkNative.setParamByteArray(handle, 1162, new byte[] {(byte) 0xDE, (byte) 0xAD});
        RvkNative.setParamString(handle, 1203, "");
        RvkNative.setUserParamString(handle, 1021, "user");
        RvkNative.setParamString(handle, 1048, null);
        RvkNative.setParamByteArray(handle, 1048, null);
        RvkNative.setParamDateTime(handle, 1048, null);
        assertEquals(0, RvkNative.utilFormTlv(handle));
        assertEquals(5 + 6 + 5 + 10 + 6, RvkNative.getParamByteArray(handle, PARAM_TAG_VALUE).length);

        RvkNative.setParamIntI(handle, PARAM_TAG_NUMBER, 1059);
        assertEquals(0, RvkNative.utilTagInfo(handle));
        assertEquals("Предмет расчета", RvkNative.getParamString(handle, PARAM_TAG_NAME));
        assertEquals(0, RvkNative.getParamInt(handle, PARAM_TAG_TYPE));
        assertTrue(RvkNative.getParamBool(handle, PARAM_TAG_IS_REPEATABLE));
        assertTrue(RvkNative.isParamAvailable(handle, PARAM_TAG_NAME));
        assertFalse(RvkNative.isParamAvailable(handle, PARAM_TEXT));

        RvkNative.setParamInt(handle, PARAM_TAX_TYPE, TAX_VAT20);
        RvkNative.setParamDouble(handle, PARAM_SUM, 100.0);
        assertEquals(0, RvkNative.utilCalcTax(handle));
        assertEquals(16.67, RvkNative.getParamDouble(handle, PARAM_SUM), 0.0);
    }

    @Test
    public void emptyByteArrayIsAParameterOfLengthZero() {
        RvkNative.setParamByteArray(handle, 1162, new byte[0]);
        RvkNative.setParamInt(handle, 1038, 1);
        RvkNative.setParamBool(handle, PARAM_IGNORE_EMPTY, false);
        assertEquals(0, RvkNative.utilFormTlv(handle));
        // 1162 with no value (4 bytes), 1038 (5 bytes).
        assertEquals(4 + 5, RvkNative.getParamByteArray(handle, PARAM_TAG_VALUE).length);
    }

    @Test
    public void largestUnsignedIntComesBackPositive() {
        // The 32-bit value widens without its sign.
        RvkNative.setParamByteArray(handle, PARAM_TAG_VALUE,
                new byte[] {(byte) 0xFF, (byte) 0xFF, (byte) 0xFF, (byte) 0xFF});
        RvkNative.setParamIntI(handle, PARAM_TAG_TYPE, TAG_TYPE_UINT_32);
        assertEquals(0, RvkNative.utilConvertTagValue(handle));
        assertEquals(0xFFFFFFFFL, RvkNative.getParamInt(handle, PARAM_TAG_VALUE));
    }

    @Test
    public void dateComesBackToTheSecond() {
        Date moment = new Date(1709294400000L);
        RvkNative.setParamDateTime(handle, 1012, moment);
        assertEquals(0, RvkNative.utilFormTlv(handle));
        byte[] dated = RvkNative.getParamByteArray(handle, PARAM_TAG_VALUE);
        assertEquals(8, dated.length);
        RvkNative.setParamByteArray(handle, PARAM_TAG_VALUE, Arrays.copyOfRange(dated, 4, 8));
        RvkNative.setParamInt(handle, PARAM_TAG_TYPE, TAG_TYPE_UNIX_TIME);
        assertEquals(0, RvkNative.utilConvertTagValue(handle));
        assertEquals(moment, RvkNative.getParamDateTime(handle, PARAM_TAG_VALUE));
    }

    @Test
    public void textOutsideTheBasicPlaneSurvives() {
        String text = "журнал \uD83D\uDE00 кухни";
        assertEquals(text.length() - 1, text.codePointCount(0, text.length()));
        RvkNative.setSingleSetting(handle, "DocumentsJournalPath", text);
        assertEquals(0, RvkNative.applySingleSettings(handle));
        assertEquals(text, RvkNative.getSingleSetting(handle, "DocumentsJournalPath"));
        assertEquals(0, RvkNative.setSettings(handle,
                "{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 5555,"
                + "\"DocumentsJournalPath\": \"\\uD83C\\uDF7D " + text + "\"}"));
        assertEquals("\uD83C\uDF7D " + text, RvkNative.getSingleSetting(handle, "DocumentsJournalPath"));
    }

    @Test
    public void zeroHandle() {
        assertEquals(0, RvkNative.beep(0));
        assertEquals(0, RvkNative.open(0));
        assertEquals(ERROR_UNKNOWN, RvkNative.errorCode(0));
        assertFalse(RvkNative.isOpened(0));
        assertFalse(RvkNative.getParamBool(0, PARAM_TAG_IS_REPEATABLE));
        assertFalse(RvkNative.isParamAvailable(0, PARAM_TAG_NAME));
        assertEquals(15.0, RvkNative.getParamDouble(0, PARAM_SUM), 0.0);
        assertEquals(ERROR_UNKNOWN, RvkNative.getParamInt(0, PARAM_SUM));
        assertEquals(ERROR_UNKNOWN, RvkNative.setSettings(0, "{}"));
        assertEquals(ERROR_UNKNOWN, RvkNative.changeLabel(0, "x"));
        assertNull(RvkNative.getSettings(0));
        assertNull(RvkNative.getSingleSetting(0, "Model"));
        assertNull(RvkNative.errorDescription(0));
        assertNull(RvkNative.getParamString(0, PARAM_TAG_NAME));
        assertNull(RvkNative.getParamByteArray(0, PARAM_TAG_VALUE));
        assertNull(RvkNative.getParamDateTime(0, PARAM_TAG_VALUE));
        RvkNative.setParamInt(0, 1038, 1);
        RvkNative.resetError(0);
        RvkNative.destroy(0);
    }

    @Test
    public void destroyedHandleIsRefusedByTheLibrary() throws Exception {
        long other = RvkNative.create();
        RvkNative.destroy(other);
        assertEquals(-1, RvkNative.beep(other));
        assertEquals(-1, RvkNative.setSettings(other, "{}"));
        assertFalse(RvkNative.isOpened(other));
        assertEquals("", RvkNative.getSettings(other));
    }

    /** A native call of the test that throws (or not) what the native side let through. */
    private interface NativeCall {
        void run() throws Exception;
    }

    @Test
    public void nativeFailureBecomesAJavaExceptionAndTheProcessLives() throws Exception {
        // The test's VM refuses native allocations above RVK10_TEST_ALLOCATION_LIMIT bytes: a
        // text of more characters than a quarter of that runs out of memory on its way to the
        // C interface (4 bytes a character there).
        String limit = System.getenv("RVK10_TEST_ALLOCATION_LIMIT");
        assertNotNull("the test's command sets the allocation limit", limit);
        char[] characters = new char[Integer.parseInt(limit) / 4 + 1];
        Arrays.fill(characters, '7');
        String huge = new String(characters);
        RvkNative.setSingleSetting(handle, "IPPort", "6000");
        NativeCall[] calls = {
            () -> RvkNative.setSingleSetting(handle, "IPPort", huge),
            () -> RvkNative.getSingleSetting(handle, huge),
            () -> RvkNative.setSettings(handle, huge),
            () -> RvkNative.setParamString(handle, PARAM_TEXT, huge),
            () -> RvkNative.logWrite(handle, "Kitchen", 2, huge),
            () -> RvkNative.createWithID(huge),
        };
        for (int i = 0; i < calls.length; ++i) {
            try {
                calls[i].run();
                fail("call " + i + " returned although it ran out of memory");
            } catch (RuntimeException e) {
                assertEquals("call " + i, "std::bad_alloc", e.getMessage());
            }
        }
        // The handle is as it was and works on.
        assertEquals("6000", RvkNative.getSingleSetting(handle, "IPPort"));
        RvkNative.setParamIntI(handle, PARAM_TAG_NUMBER, 1059);
        assertEquals(0, RvkNative.utilTagInfo(handle));
        assertEquals("Предмет расчета", RvkNative.getParamString(handle, PARAM_TAG_NAME));
    }

    /** A native call with a text argument that holds U+0000, and the argument named in its refusal. */
    private static final class NulTextCase {
        final String refusal;
        final NativeCall call;

        NulTextCase(String refusal, NativeCall call) {
            this.refusal = refusal;
            this.call = call;
        }
    }

    @Test
    public void textWithANulCharacterIsRefusedNotCutShort() throws Exception {
        // The C interface takes texts that end at their first U+0000: a text that holds one
        // would run there as its shorter beginning.
        assertEquals(0, RvkNative.setSettings(handle,
                "{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 5555}"));
        RvkNative.setParamInt(handle, 1038, 1);
        String cashier = "Кассир\u0000 Иванов";
        NulTextCase[] cases = {
            new NulTextCase("Invalid [id]", () -> RvkNative.destroy(RvkNative.createWithID("kitchen\u0000java"))),
            new NulTextCase("Invalid [settings]", () -> RvkNative.setSettings(handle,
                    "{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": 6000}\u0000"
                    + ", \"Port\": 1}")),
            new NulTextCase("Invalid [name]", () -> RvkNative.setSingleSetting(handle, "IPPort\u0000B", "6000")),
            new NulTextCase("Invalid [value]", () -> RvkNative.setSingleSetting(handle, "IPPort", "6000\u00007")),
            new NulTextCase("Invalid [name]", () -> RvkNative.getSingleSetting(handle, "IPPort\u0000B")),
            new NulTextCase("Invalid [label]", () -> RvkNative.changeLabel(handle, "java\u0000kitchen")),
            new NulTextCase("Invalid [tag]", () -> RvkNative.logWrite(handle, "Kitchen\u0000Bar", 2, "from Java")),
            new NulTextCase("Invalid [message]", () -> RvkNative.logWrite(handle, "Kitchen", 2, "from\u0000 Java")),
            new NulTextCase("Invalid [value]", () -> RvkNative.setParamString(handle, 1021, cashier)),
            new NulTextCase("Invalid [value]", () -> RvkNative.setParamString(handle, PARAM_JSON_DATA,
                    "{\"type\": \"openShift\"}\u0000{\"type\": \"closeShift\"}")),
            new NulTextCase("Invalid [value]", () -> RvkNative.setUserParamString(handle, 1021, cashier)),
            new NulTextCase("Invalid [value]", () -> RvkNative.setNonPrintableParamString(handle, 1021, cashier)),
        };
        StringBuilder taken = new StringBuilder();
        for (int i = 0; i < cases.length; ++i) {
            try {
                cases[i].call.run();
                taken.append(" ").append(i);
            } catch (IllegalArgumentException e) {
                assertTrue("call " + i + ": " + e.getMessage(), e.getMessage().contains(cases[i].refusal));
            }
        }
        assertEquals("calls that took a text with U+0000:", "calls that took a text with U+0000:" + taken);
        // Nothing of the refused texts reached the handle.
        assertEquals("5555", RvkNative.getSingleSetting(handle, "IPPort"));
        assertEquals(0, RvkNative.applySingleSettings(handle));
        assertEquals("5555", RvkNative.getSingleSetting(handle, "IPPort"));
        assertEquals(0, RvkNative.utilFormTlv(handle));
        assertEquals(5, RvkNative.getParamByteArray(handle, PARAM_TAG_VALUE).length);
    }

    @Test
    public void createWithID() throws Exception {
        long named = RvkNative.createWithID("kitchen-java");
        assertNotEquals(0, named);
        assertEquals(0, RvkNative.errorCode(named));
        RvkNative.destroy(named);
        try {
            RvkNative.createWithID("bad id");
            fail("a malformed id was accepted");
        } catch (IllegalArgumentException e) {
            assertEquals("Invalid [id] format", e.getMessage());
        }
    }
}
