package com.korvane.software.tests;

import static com.korvane.software.tests.TestRunner.check;
import static com.korvane.software.tests.TestRunner.checkEquals;

import com.korvane.software.KorvaneSdk;
import java.io.IOException;
import java.lang.reflect.Field;
import java.lang.reflect.Modifier;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The Java class's named codes against the C header's: the same names without the KV_ prefix
 * and the same values. The header's KV_JAVA_X codes give the Java binding's own numbering of X.
 * The item value layouts are documented alike in both.
 */
public final class HostCodesTests {

    private static final String HEADER_PROPERTY = "korvane.test.codesHeader";
    private static final String SOURCE_PROPERTY = "korvane.test.javaSource";
    private static final Pattern DEFINITION =
            Pattern.compile("\\b(KV_[A-Z0-9_]+)\\s*=\\s*([^,}/]*)");
    private static final Pattern LITERAL = Pattern.compile("\\d+");
    private static final String JAVA_PREFIX = "KV_JAVA_";

    private HostCodesTests() {}

    /** The header's codes by their Java name. */
    static Map<String, Integer> headerCodes(String text) {
        Map<String, Integer> plain = new TreeMap<>();
        Map<String, Integer> javaOnly = new TreeMap<>();
        Matcher m = DEFINITION.matcher(text);
        while (m.find()) {
            String name = m.group(1);
            String value = m.group(2).trim();
            if (!LITERAL.matcher(value).matches()) {
                throw new AssertionError(name + " is not a plain decimal literal: " + value);
            }
            boolean java = name.startsWith(JAVA_PREFIX);
            String key = name.substring(java ? JAVA_PREFIX.length() : "KV_".length());
            Integer previous = (java ? javaOnly : plain).put(key, Integer.valueOf(value));
            check(previous == null, name + " is defined twice");
        }
        Map<String, Integer> codes = new TreeMap<>(plain);
        codes.putAll(javaOnly);
        return codes;
    }

    /** The public static final int fields of the Java class, by name. */
    static Map<String, Integer> javaCodes() throws IllegalAccessException {
        Map<String, Integer> codes = new TreeMap<>();
        for (Field f : KorvaneSdk.class.getDeclaredFields()) {
            int mod = f.getModifiers();
            if (f.getType() == int.class && Modifier.isPublic(mod) && Modifier.isStatic(mod)
                    && Modifier.isFinal(mod)) {
                codes.put(f.getName(), f.getInt(null));
            }
        }
        return codes;
    }

    private static String header() throws IOException {
        return file(HEADER_PROPERTY);
    }

    private static String file(String property) throws IOException {
        String path = System.getProperty(property);
        check(path != null && !path.isEmpty(), "set " + property);
        return Files.readString(Path.of(path));
    }

    /**
     * The item value layouts: the header's entries (from its first KV_ITEM_ entry line to the
     * comment's end) and the Javadoc's (inside the pre block that follows "Item values"), each
     * line without its comment margin.
     */
    static List<String> headerLayouts(String header) {
        int block = header.indexOf("---- Item values");
        check(block >= 0, "the header has no Item values block");
        int start = header.indexOf(" *   KV_ITEM_", block);
        int end = header.indexOf(" */", start);
        return lines(header.substring(start, end), " * ");
    }

    static List<String> javadocLayouts(String source) {
        int block = source.indexOf("<p>Item values");
        check(block >= 0, "the Javadoc has no Item values section");
        int start = source.indexOf("<pre>\n", block) + "<pre>\n".length();
        int end = source.indexOf(" * </pre>", start);
        return lines(source.substring(start, end), " * ");
    }

    private static List<String> lines(String text, String margin) {
        List<String> lines = new ArrayList<>();
        for (String line : text.split("\n")) {
            check(line.startsWith(margin), "not a comment line: " + line);
            lines.add(line.substring(margin.length()));
        }
        return lines;
    }

    static void sameLayoutsDocumented() throws Exception {
        List<String> header = headerLayouts(header());
        List<String> javadoc = javadocLayouts(file(SOURCE_PROPERTY));
        check(header.size() >= 15, "the header documents " + header.size() + " lines of layouts");
        List<String> expected = new ArrayList<>();
        for (String line : header) {
            expected.add(line.replace("KV_", ""));
        }
        checkEquals(expected, javadoc, "the Javadoc's item layouts (the header's without KV_)");
    }

    static void sameCodesBothWays() throws Exception {
        Map<String, Integer> header = headerCodes(header());
        Map<String, Integer> java = javaCodes();
        check(!header.isEmpty(), "the header defines no codes");
        for (Map.Entry<String, Integer> e : header.entrySet()) {
            checkEquals(e.getValue(), java.get(e.getKey()), "KorvaneSdk." + e.getKey());
        }
        for (String name : java.keySet()) {
            check(header.containsKey(name), "KorvaneSdk." + name + " is not in the header");
        }
    }

    static void readerRefusesWhatItCannotCompare() {
        record Case(String text, Map<String, Integer> expected) {}
        Case[] cases = {
            new Case("enum e { KV_A = 1, KV_B_C = 20 /* note */ };", Map.of("A", 1, "B_C", 20)),
            new Case("KV_X = 4,\n KV_JAVA_X = 6,\n KV_Y = 0", Map.of("X", 6, "Y", 0)),
            new Case("KV_A = KV_B + 1,", null),
            new Case("KV_A = 0x10,", null),
            new Case("KV_A = 1, KV_A = 2", null),
        };
        for (Case c : cases) {
            if (c.expected() == null) {
                TestRunner.expectThrows(
                        AssertionError.class, () -> headerCodes(c.text()), c.text());
            } else {
                checkEquals(new TreeMap<>(c.expected()), headerCodes(c.text()), c.text());
            }
        }
    }

    public static void main(String[] args) {
        TestRunner runner = new TestRunner();
        runner.add("the header's code reader takes plain literals only",
                HostCodesTests::readerRefusesWhatItCannotCompare);
        runner.add("the Java class and the C header name the same codes with the same values",
                HostCodesTests::sameCodesBothWays);
        runner.add("the Javadoc documents the item value layouts of the C header",
                HostCodesTests::sameLayoutsDocumented);
        System.exit(runner.runAll() == 0 ? 0 : 1);
    }
}
