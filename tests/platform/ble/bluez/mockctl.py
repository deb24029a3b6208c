#!/usr/bin/python3
"""Drives python-dbusmock's bluez5 template on the bus of DBUS_SYSTEM_BUS_ADDRESS: a BLE bridge
as BlueZ documents its objects (an adapter, a device offering the bridge service, the service and
its write and notify characteristics), and the faults the tests play. One command per run:

  wait                              until org.bluez is on the bus
  bridge ADDRESS NAME [--no-notify] [--no-resolve] [--hang-connect]
                                    adapter hci0 (once), the device and its GATT objects; prints
                                    the device path. The device's Connect resolves its services
                                    unless --no-resolve; --hang-connect never answers Connect.
                                    WriteValue of type "command" echoes the bytes as a Value change
                                    of the notify characteristic while it notifies.
  value PATH HEX                    a Value change (PropertiesChanged) of a characteristic
  value-text PATH TEXT              a Value change whose value is a string (malformed)
  advertise PATH RSSI               an RSSI change of a device (an advertisement received)
  uuids PATH UUID...                the device's UUIDs (PropertiesChanged)
  disconnect PATH                   the device reports Connected false
  junk-signal                       an InterfacesAdded signal of the wrong signature
  remove-device ADDRESS             the adapter removes the device (InterfacesRemoved)
  bridge-on-discovery ADDRESS NAME COUNT READY [bridge options]
                                    as bluetoothd brings back a device it forgot: creates the
                                    file READY, waits until hci0's StartDiscovery has been called
                                    COUNT times in all, then adds the bridge as bridge does,
                                    announcing the device once it is complete
  remove-adapter                    the adapter goes, its devices without signals of their own
  add-adapter                       adapter hci0
  method PATH INTERFACE NAME IN OUT CODE
                                    replaces or adds a method of a mock object
  calls PATH METHOD                 prints one line per call: the first argument as hex (or a
                                    dictionary as key=value), then the "type" option if any
"""
import sys
import time

import dbus

SERVICE = '6e400001-b5a3-f393-e0a9-e50e24dcca9e'
WRITE = '6e400002-b5a3-f393-e0a9-e50e24dcca9e'
NOTIFY = '6e400003-b5a3-f393-e0a9-e50e24dcca9e'
GENERIC_ACCESS = '00001800-0000-1000-8000-00805f9b34fb'
DEVICE_NAME = '00002a00-0000-1000-8000-00805f9b34fb'
MOCK = 'org.freedesktop.DBus.Mock'
PROPS = 'org.freedesktop.DBus.Properties'
MANAGER = 'org.freedesktop.DBus.ObjectManager'

bus = dbus.SystemBus()


def obj(path):
    return bus.get_object('org.bluez', path)


def mock(path):
    return dbus.Interface(obj(path), MOCK)


def added(path, interface, props):
    mock('/').EmitSignal(MANAGER, 'InterfacesAdded', 'oa{sa{sv}}',
                         [dbus.ObjectPath(path),
                          dbus.Dictionary({interface: dbus.Dictionary(props, signature='sv')},
                                          signature='sa{sv}')])


def gatt(path, interface, props, methods):
    mock('/').AddObject(path, interface, props, methods)
    added(path, interface, props)


def bridge(address, name, options, whole=False):
    """whole: the device is announced only once all of it is in place, as bluetoothd announces
    a device it has just heard (otherwise the template's device is announced at once)."""
    adapter = '/org/bluez/hci0'
    bluez = dbus.Interface(obj('/'), 'org.bluez.Mock')
    names = [str(p) for p in dbus.Interface(obj('/'), MANAGER).GetManagedObjects().keys()]
    if adapter not in names:
        bluez.AddAdapter('hci0', 'studio host')
    uuids = dbus.Array([GENERIC_ACCESS, SERVICE], signature='s')
    if whole:
        device = adapter + '/dev_' + address.replace(':', '_').upper()
        props = {'Address': address, 'AddressType': 'public', 'Name': name, 'Alias': name,
                 'Adapter': dbus.ObjectPath(adapter), 'UUIDs': uuids,
                 'Paired': False, 'Connected': False, 'ServicesResolved': False,
                 'RSSI': dbus.Int16(-60)}
        mock('/').AddObject(device, 'org.bluez.Device1', props, [])
        dev = mock(device)
    else:
        device = bluez.AddDevice('hci0', address, name)
        dev = mock(device)
        dev.UpdateProperties('org.bluez.Device1', {'UUIDs': uuids})
    if '--hang-connect' in options:
        connect = 'import time\ntime.sleep(3600)'
    elif '--no-resolve' in options:
        connect = ("self.UpdateProperties('org.bluez.Device1', "
                   "{'Connected': dbus.Boolean(True)})")
    else:
        connect = ("self.UpdateProperties('org.bluez.Device1', "
                   "{'Connected': dbus.Boolean(True), 'ServicesResolved': dbus.Boolean(True)})")
    dev.AddMethod('org.bluez.Device1', 'Connect', '', '', connect)
    dev.AddMethod('org.bluez.Device1', 'Disconnect', '', '',
                  "self.UpdateProperties('org.bluez.Device1', "
                  "{'Connected': dbus.Boolean(False), 'ServicesResolved': dbus.Boolean(False)})")
    access = device + '/service0001'
    gatt(access, 'org.bluez.GattService1',
         {'UUID': GENERIC_ACCESS, 'Device': dbus.ObjectPath(device), 'Primary': True}, [])
    gatt(access + '/char0002', 'org.bluez.GattCharacteristic1',
         {'UUID': DEVICE_NAME, 'Service': dbus.ObjectPath(access),
          'Flags': dbus.Array(['read'], signature='s')}, [])
    service = device + '/service0010'
    gatt(service, 'org.bluez.GattService1',
         {'UUID': SERVICE, 'Device': dbus.ObjectPath(device), 'Primary': True}, [])
    notify = service + '/char0013'
    echo = ("n = objects['" + notify + "']\n"
            "if args[1].get('type') == 'command' and getattr(n, 'notifying', False):\n"
            "    n.EmitSignal('org.freedesktop.DBus.Properties', 'PropertiesChanged', 'sa{sv}as',"
            " ['org.bluez.GattCharacteristic1',"
            " {'Value': dbus.Array(args[0], signature='y', variant_level=1)}, []])\n")
    gatt(service + '/char0011', 'org.bluez.GattCharacteristic1',
         {'UUID': WRITE, 'Service': dbus.ObjectPath(service),
          'Flags': dbus.Array(['write-without-response'], signature='s')},
         [('WriteValue', 'aya{sv}', '', echo)])
    if '--no-notify' not in options:
        gatt(notify, 'org.bluez.GattCharacteristic1',
             {'UUID': NOTIFY, 'Service': dbus.ObjectPath(service),
              'Flags': dbus.Array(['notify'], signature='s'),
              'Value': dbus.Array([], signature='y')},
             [('StartNotify', '', '', 'self.notifying = True'),
              ('StopNotify', '', '', 'self.notifying = False')])
    if whole:
        added(device, 'org.bluez.Device1', props)
    print(device)


def value_changed(path, value):
    mock(path).EmitSignal(PROPS, 'PropertiesChanged', 'sa{sv}as',
                          ['org.bluez.GattCharacteristic1',
                           dbus.Dictionary({'Value': value}, signature='sv'),
                           dbus.Array([], signature='s')])


def main(argv):
    command = argv[0]
    if command == 'wait':
        deadline = time.time() + 30
        while not bus.name_has_owner('org.bluez'):
            if time.time() > deadline:
                sys.exit('org.bluez did not appear')
            time.sleep(0.05)
    elif command == 'bridge':
        bridge(argv[1], argv[2], argv[3:])
    elif command == 'value':
        value_changed(argv[1], dbus.Array(bytes.fromhex(argv[2]), signature='y'))
    elif command == 'value-text':
        value_changed(argv[1], dbus.String(argv[2]))
    elif command == 'advertise':
        mock(argv[1]).UpdateProperties('org.bluez.Device1', {'RSSI': dbus.Int16(int(argv[2]))})
    elif command == 'uuids':
        mock(argv[1]).UpdateProperties('org.bluez.Device1',
                                       {'UUIDs': dbus.Array(argv[2:], signature='s')})
    elif command == 'junk-signal':
        mock('/').EmitSignal(MANAGER, 'InterfacesAdded', 'os',
                             [dbus.ObjectPath('/org/bluez/hci0/dev_junk'), 'junk'])
    elif command == 'disconnect':
        mock(argv[1]).UpdateProperties('org.bluez.Device1', {'Connected': dbus.Boolean(False)})
    elif command == 'remove-device':
        path = '/org/bluez/hci0/dev_' + argv[1].replace(':', '_').upper()
        # As BlueZ does: the device's GATT objects go first, then the device.
        objects = dbus.Interface(obj('/'), MANAGER).GetManagedObjects()
        for child in sorted((str(p) for p in objects if str(p).startswith(path + '/')),
                            reverse=True):
            mock('/').RemoveObject(child)
            mock('/').EmitSignal(MANAGER, 'InterfacesRemoved', 'oas',
                                 [dbus.ObjectPath(child),
                                  dbus.Array(list(objects[child].keys()), signature='s')])
        dbus.Interface(obj('/org/bluez/hci0'), 'org.bluez.Adapter1').RemoveDevice(path)
    elif command == 'bridge-on-discovery':
        open(argv[4], 'w').close()
        deadline = time.time() + 60
        while len(mock('/org/bluez/hci0').GetMethodCalls('StartDiscovery')) < int(argv[3]):
            if time.time() > deadline:
                sys.exit('discovery did not start')
            time.sleep(0.01)
        bridge(argv[1], argv[2], argv[5:], whole=True)
    elif command == 'remove-adapter':
        dbus.Interface(obj('/'), 'org.bluez.Mock').RemoveAdapter('hci0')
    elif command == 'add-adapter':
        dbus.Interface(obj('/'), 'org.bluez.Mock').AddAdapter('hci0', 'studio host')
    elif command == 'method':
        mock(argv[1]).AddMethod(argv[2], argv[3], argv[4], argv[5], argv[6])
    elif command == 'calls':
        for _, args in mock(argv[1]).GetMethodCalls(argv[2]):
            line = ''
            if len(args) > 0 and isinstance(args[0], dbus.Array):
                line = bytes(args[0]).hex()
            elif len(args) > 0 and isinstance(args[0], dbus.Dictionary):
                line = ' '.join(f'{k}={int(v) if isinstance(v, dbus.Boolean) else v}'
                                for k, v in sorted(args[0].items()))
            if len(args) > 1 and 'type' in args[1]:
                line += ' ' + str(args[1]['type'])
            print(line)
    else:
        sys.exit('unknown command ' + command)


if __name__ == '__main__':
    main(sys.argv[1:])
