package com.korvane.demo;

import static com.korvane.software.KorvaneSdk.*;

import com.korvane.software.KorvaneSdk;
import java.io.IOException;
import java.io.Reader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Properties;
import java.util.TreeMap;

/**
 * The studio's code table (studio/codes.properties): the radio protocol's code bytes, options
 * 0-30, the flash unit products and the bridge models reached over Bluetooth LE, as a host loads
 * them into the SDK before starting it.
 */
public final class StudioCodeTable {

    /** One product: its id, default name, 40-byte descriptor and command codes by version. */
    public record Product(int id, String name, byte[] descriptor,
            Map<Integer, byte[]> commandsByVersion) {}

    /**
     * A bridge model reached over Bluetooth LE: its id (the product a found bridge reports), its
     * name and the prefix of the Complete Local Name its bridges advertise.
     */
    public record BridgeModel(int id, String name, String bleName) {}

    private final byte[] options;
    private final List<Product> products;
    private final List<BridgeModel> bridgeModels;

    private StudioCodeTable(byte[] options, List<Product> products,
            List<BridgeModel> bridgeModels) {
        this.options = options;
        this.products = products;
        this.bridgeModels = bridgeModels;
    }

    public static StudioCodeTable load(Path file) throws IOException {
        Properties p = new Properties();
        try (Reader in = Files.newBufferedReader(file, StandardCharsets.UTF_8)) {
            p.load(in);
        }
        byte[] options = new byte[OPTION_HOST_COUNT];
        for (int i = 0; i < OPTION_HOST_COUNT; i++) {
            options[i] = (byte) number(p, "option." + i);
        }
        List<Product> products = new ArrayList<>();
        for (String id : required(p, "products").trim().split("\\s+")) {
            products.add(product(p, Integer.decode(id), options));
        }
        List<BridgeModel> bridgeModels = new ArrayList<>();
        for (String id : p.getProperty("bridges", "").trim().split("\\s+")) {
            if (!id.isEmpty()) {
                String key = "bridge." + id + ".";
                bridgeModels.add(new BridgeModel(Integer.decode(id), required(p, key + "name"),
                        required(p, key + "bleName")));
            }
        }
        return new StudioCodeTable(options, List.copyOf(products), List.copyOf(bridgeModels));
    }

    private static Product product(Properties p, int id, byte[] options) {
        String key = "product." + id + ".";
        byte[] descriptor = new byte[PRODUCT_DESCRIPTOR_SIZE];
        descriptor[ATTR_FAMILY] = (byte) number(p, key + "family");
        descriptor[ATTR_RADIO_KIND] = (byte) number(p, key + "radioKind");
        descriptor[ATTR_MIN_FLASH_POWER] = (byte) number(p, key + "flashPowerMin");
        descriptor[ATTR_MAX_FLASH_POWER] = (byte) number(p, key + "flashPowerMax");
        descriptor[ATTR_MIN_MOD_LAMP_POWER] = (byte) number(p, key + "lampPowerMin");
        descriptor[ATTR_MAX_MOD_LAMP_POWER] = (byte) number(p, key + "lampPowerMax");
        descriptor[ATTR_STANDBY_CAPABLE] = (byte) number(p, key + "standbyCapable");
        Map<Integer, byte[]> commands = new TreeMap<>();
        String versions = key + "items.";
        for (String name : p.stringPropertyNames()) {
            if (!name.startsWith(versions)) {
                continue;
            }
            String[] items = p.getProperty(name).trim().split("\\s+");
            byte[] codes = new byte[items.length];
            for (int i = 0; i < items.length; i++) {
                codes[i] = options[Integer.decode(items[i])];
            }
            commands.put(Integer.decode(name.substring(versions.length())), codes);
        }
        return new Product(id, required(p, key + "name"), descriptor, commands);
    }

    private static String required(Properties p, String key) {
        String value = p.getProperty(key);
        if (value == null) {
            throw new IllegalArgumentException("the code table has no " + key);
        }
        return value;
    }

    private static int number(Properties p, String key) {
        return Integer.decode(required(p, key).trim());
    }

    public List<Product> products() {
        return products;
    }

    public List<BridgeModel> bridgeModels() {
        return bridgeModels;
    }

    /** The bridge model of an id, or null. */
    public BridgeModel bridgeModel(int id) {
        return bridgeModels.stream().filter(m -> m.id() == id).findFirst().orElse(null);
    }

    /** The byte of host option {@code index} (0-30). */
    public byte option(int index) {
        return options[index];
    }

    /**
     * Sets options 0-30, adds every product and the advertised-name prefix of every bridge model;
     * to be done before the SDK is started.
     */
    public void applyTo(KorvaneSdk sdk) {
        long h = sdk.handle();
        for (int i = 0; i < OPTION_HOST_COUNT; i++) {
            sdk.set(h, i, options[i]);
        }
        for (Product product : products) {
            sdk.addProduct(h, product.id(), PRODUCT_DESCRIPTOR, PRODUCT_DESCRIPTOR_SIZE,
                    product.descriptor(), 0);
            byte[] name = product.name().getBytes(StandardCharsets.UTF_8);
            byte[] field = new byte[PRODUCT_DEFAULT_NAME_SIZE];
            System.arraycopy(name, 0, field, 0, Math.min(name.length, PRODUCT_DEFAULT_NAME_SIZE));
            sdk.addProduct(h, product.id(), PRODUCT_DEFAULT_NAME, PRODUCT_DEFAULT_NAME_SIZE, field,
                    0);
            for (Map.Entry<Integer, byte[]> version : product.commandsByVersion().entrySet()) {
                byte[] codes = version.getValue();
                sdk.addProduct(h, product.id(), PRODUCT_COMMANDS, codes.length, codes,
                        version.getKey());
            }
        }
        for (BridgeModel model : bridgeModels) {
            byte[] prefix = model.bleName().getBytes(StandardCharsets.UTF_8);
            sdk.addProduct(h, model.id(), 4, prefix.length, prefix, 0);
        }
    }
}
